#pragma once
// Map tiles for tests and the gallery: answers every "/{z}/{x}/{y}.png" on
// a fake backend with a generated 256-pixel PNG (a light land colour, a grid
// line and a road pattern that depend on the tile), anything else with 404.
// Point the installation setting "tile_host" at backend.origin().

class FakeBackend;

namespace MapTiles {
void serve(FakeBackend& backend);
}
