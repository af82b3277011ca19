// Runs a fuzz target over saved inputs, without libFuzzer: the normal build
// links every target with this main, and CTest replays the target's corpus,
// so each input ever saved (seeds and the cases found) is a regression check.
//
//   fuzz_<name> <folder or file>...
//
// Every regular file of a folder is one input (in name order). A folder that
// is missing or holds no file fails the run: a corpus that silently went
// away would otherwise pass.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool runFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Announced first, so that an abort names its input.
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
    // A copy of exactly the input's size: a read past its end is caught by
    // AddressSanitizer as libFuzzer would.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder or input file>...\n", argv[0]);
        return 2;
    }
    size_t ran = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(arg, ec)) {
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            }
            if (files.empty()) {
                std::fprintf(stderr, "replay: %s holds no input\n", argv[i]);
                ok = false;
                continue;
            }
            std::sort(files.begin(), files.end());
            for (const auto& file : files) {
                ok = runFile(file) && ok;
                ++ran;
            }
        } else if (std::filesystem::is_regular_file(arg, ec)) {
            ok = runFile(arg) && ok;
            ++ran;
        } else {
            std::fprintf(stderr, "replay: %s does not exist\n", argv[i]);
            ok = false;
        }
    }
    std::printf("replay: ran %zu inputs\n", ran);
    return ok ? 0 : 1;
}
