#pragma once
// Pictures made on the spot for the fake backend ("/pictures/<n>.png"):
// a gradient with a few shapes in one of eight colours picked by n, PNG
// encoded. Safe to call from the backend's threads.

#include <QByteArray>

class FakeBackend;

class GeneratedPictures {
public:
    GeneratedPictures() = delete;
    static QByteArray png(int n, int width = 320, int height = 240);
    // Answers "/pictures/<n>.png" on `backend` through its catch-all
    // handler; "/pictures/gone.png" and anything else get 404.
    static void serve(FakeBackend& backend);
};
