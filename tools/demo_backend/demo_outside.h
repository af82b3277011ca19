#pragma once
// The outside picture services the program reaches by installation
// settings, served on 127.0.0.1 so that the demo needs no internet: the
// avatar service ("avatar_host", "/api/?name=<name>&background=<hex>&
// color=<hex>": a round picture with the name's initials), the map tiles
// ("tile_host", "/{z}/{x}/{y}.png") and the placeholder pictures of a
// business without its own logo or banner ("placeholder_image_url",
// "/id/<n>/<width>/<height>"). Everything is drawn by code, the same for
// the same request.

class FakeBackend;

class DemoOutside {
public:
    DemoOutside() = delete;
    // Answers those routes on `backend` (a server of their own, so that the
    // program's requests to them never mix with the API's).
    static void install(FakeBackend& backend);
};
