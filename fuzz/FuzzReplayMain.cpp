// Runs a fuzz target's entry point over files without libFuzzer: every file named on the command
// line, and every file in every folder named there (not recursive). Used by the test command to
// replay the seed corpora and the inputs that once failed; a crash or sanitizer report fails it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize);
extern "C" int LLVMFuzzerInitialize(int *AArgc, char ***AArgv) __attribute__((weak));

namespace {

int RunFile(const std::filesystem::path &APath)
{
    std::ifstream in(APath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", APath.string().c_str());
        return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int failures = 0;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            std::vector<std::filesystem::path> entries;
            for (const auto &entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    entries.push_back(entry.path());
            std::sort(entries.begin(), entries.end());
            for (const auto &entry : entries) {
                failures += RunFile(entry);
                ++files;
            }
        } else if (std::filesystem::exists(path, error)) {
            failures += RunFile(path);
            ++files;
        }
        // A folder that does not exist yet (no regressions so far) is no input.
    }
    std::printf("%d inputs replayed\n", files);
    return failures == 0 ? 0 : 1;
}
