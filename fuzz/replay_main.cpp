// Replays seed and regression inputs through a fuzz target's entry point,
// so the ordinary (and sanitizer) test runs exercise every target without
// libFuzzer.  Arguments are files or directories of files; each input must
// finish within a second of processor time (four under the sanitizers).
// Processor time, not the clock: a loaded machine must not fail a replay.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

static bool s_Replay(const fs::path& path, double limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so a read past its end shows.
    uint8_t* data = new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)];
    std::copy(bytes.begin(), bytes.end(), data);
    const std::clock_t start = std::clock();
    LLVMFuzzerTestOneInput(data, bytes.size());
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    delete[] data;
    if (seconds > limit) {
        fprintf(stderr, "%s took %.2f s (limit %.2f s)\n", path.c_str(), seconds, limit);
        return false;
    }
    return true;
}

int main(int argc, char** argv)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const double limit = 4.0;
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    const double limit = 4.0;
#  else
    const double limit = 1.0;
#  endif
#else
    const double limit = 1.0;
#endif
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg(argv[i]);
        if (fs::is_directory(arg)) {
            for (const auto& e : fs::directory_iterator(arg))
                if (e.is_regular_file())
                    inputs.push_back(e.path());
        } else {
            inputs.push_back(arg);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    int failed = 0;
    for (const fs::path& p : inputs)
        if (!s_Replay(p, limit))
            ++failed;
    printf("replayed %zu inputs, %d failed\n", inputs.size(), failed);
    return failed ? 1 : 0;
}
