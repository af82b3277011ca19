#pragma once
class QQuickWindow;

// With the environment variable VENDROVA_BENCH_FIRST_FRAME set, the first
// frame the shown window swaps prints one line
//   first-frame ms=<since process start> rss-kb=<VmRSS> cpu-ms=<processor time>
// on standard output and ends the program. With VENDROVA_BENCH_FIRST_FRAME_MAPS
// naming a file, the files mapped at that frame are written to it first, one
// a line with their resident kilobytes ("<path>\t<kB>"). Without the first variable, nothing happens.
void armFirstFrameProbe(QQuickWindow* view);
