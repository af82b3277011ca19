#pragma once
// Pictures made on the spot for the fake backend, for tests, the gallery
// and the demo: listing pictures ("/pictures/<n>.png", a gradient with a
// few shapes in one of eight colours picked by n) and map tiles
// ("/{z}/{x}/{y}.png", 256 pixels of land, water and roads that differ from
// tile to tile; point the installation setting "tile_host" at
// backend.origin()). Safe to call from the backend's threads.

#include <QByteArray>

class FakeBackend;
class QImage;

class GeneratedPictures {
public:
    GeneratedPictures() = delete;
    static QByteArray png(int n, int width = 320, int height = 240);
    static QByteArray tile(int z, int x, int y);
    // `image` as PNG bytes.
    static QByteArray encode(const QImage& image);
    // Answers "/pictures/<n>.png" and GET "/{z}/{x}/{y}.png" on `backend`
    // through its catch-all handler; "/pictures/gone.png" and anything else
    // get 404.
    static void serve(FakeBackend& backend);
};
