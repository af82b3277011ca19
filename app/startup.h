#pragma once
namespace engine { struct AppContext; }

// Runs the start-up sequence: crash reporting, the session store, Firebase
// core, the permanent services, the window and the app shell. Returns once
// the sequence has been started; its awaited steps go on in the event loop.
int startApplication(engine::AppContext* context);
