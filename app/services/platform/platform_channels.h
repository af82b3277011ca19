#pragma once
// The application's end of the plugins' message channels. Start-up sets the
// engine's messenger; tests set their own and register fake handlers on the
// same channel names.
//
// Channel protocol (the plugins implement the other end):
//   "window_manager": ensureInitialized; waitUntilReadyToShow(options map:
//       width, height, minWidth, minHeight, center, backgroundColor (ARGB int),
//       skipTaskbar, titleBarStyle, title) -> replies once the window is ready
//       and the options are applied; setSize/setMinimumSize/setMaximumSize
//       {width, height}; center; setResizable/setMaximizable {value};
//       isResizable, isMaximizable, isVisible -> bool; getSize -> {width, height};
//       getPosition -> {x, y}; setTitle {title}; setBackgroundColor {color};
//       show; focus.
//   "screen_retriever": getPrimaryDisplay -> display map; getAllDisplays ->
//       list of display maps (the primary one first). A display map: id (the
//       connector name, else the screen's index), name, size {width,
//       height}, visiblePosition {x, y}, visibleSize {width, height} (all in
//       logical pixels), scaleFactor.
//   "url_launcher": canLaunch {url} -> bool; launch {url} -> bool. The
//       plugin refuses all but http, https and mailto; the application
//       itself asks only for http and https.
//   "connectivity": check -> list of "wifi", "ethernet", "mobile", "vpn",
//       "other" or "none" (a state the system cannot tell is "other"). Changes
//       come the other way: the plugin calls "changed" with that list on
//       "connectivity/status" whenever the list changes.
//   "firebase_core": initializeCore {name, options map} -> {name, options};
//       the name defaults to "[DEFAULT]"; options "apiKey", "appId",
//       "messagingSenderId", "projectId" (all four required: error
//       "invalid-options" when one is missing or blank), "authDomain",
//       "storageBucket", "measurementId" (blank ones are left out of the
//       answer). The same name again with other options: "duplicate-app".

#include "engine/method_channel.h"

class PlatformChannels {
public:
    static void setMessenger(engine::BinaryMessenger* messenger);
    static engine::BinaryMessenger* messenger();
    static engine::MethodChannel channel(const QString& name);
};
