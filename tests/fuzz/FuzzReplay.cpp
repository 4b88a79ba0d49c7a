// Replays a fuzz target without libFuzzer: its seed inputs, then a number of mutations of them
// made by a fixed-seed generator, so every run tries the same inputs. They run in a child process
// whose address space may grow by 256 MB beyond what it holds at the start, with 30 seconds for
// each input: a crash, an uncaught exception, a hang or an allocation sized by a length field
// fails the test, and the input that did it is written beside the program's working folder. The
// time only catches hangs; it is wide so that a loaded machine does not fail a sound input. A
// target's LLVMFuzzerInitialize, when it has one, runs first and untimed, as libFuzzer runs it.
//
// Usage: <target> SEED_FOLDER [MUTATIONS=2000]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {
constexpr size_t kMaxInput = 64 * 1024;
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory in a quarantine (256 MB by default) and maps its own tables as
// the heap grows: room for both beside the inputs' own 256 MB.
constexpr rlim_t kExtraAddressSpace = rlim_t(1536) << 20;
#else
constexpr rlim_t kExtraAddressSpace = rlim_t(256) << 20;
#endif
constexpr unsigned kSecondsPerInput = 30;

std::vector<std::string> ReadSeeds(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> seeds;
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

// The inputs in order: the seeds, then mutations of them.
class Inputs
{
public:
    explicit Inputs(const std::vector<std::string> &seeds) : m_seeds(seeds) {}

    std::string Next()
    {
        if (m_index < m_seeds.size())
            return m_seeds[m_index++];
        ++m_index;
        std::string s = m_seeds[Below(m_seeds.size())];
        const size_t ops = 1 + Below(4);
        for (size_t i = 0; i < ops; ++i)
            Mutate(s);
        if (s.size() > kMaxInput)
            s.resize(kMaxInput);
        return s;
    }

private:
    size_t Below(size_t n) { return n == 0 ? 0 : size_t(m_rng() % n); }

    void Mutate(std::string &s)
    {
        static const char *const tokens[] = {"\r\n", "\n", "=", "[", "]", "\"", "#", "''", "0", "-1", "4294967295",
                                             "18446744073709551616", "9999999999999999999999", "1e308", "\xff",
                                             "/", ":", ".", ",", " ", "\t", "DATA_FORMATS_", "#0", "#65535"};
        const size_t pos = Below(s.size() + 1);
        switch (Below(8)) {
        case 0:
            if (!s.empty())
                s[Below(s.size())] ^= char(1u << Below(8));
            break;
        case 1:
            if (!s.empty())
                s[Below(s.size())] = char(m_rng());
            break;
        case 2: {
            std::string bytes(1 + Below(16), '\0');
            for (char &c : bytes)
                c = char(m_rng());
            s.insert(pos, bytes);
            break;
        }
        case 3:
            if (pos < s.size())
                s.erase(pos, 1 + Below(16));
            break;
        case 4:
            if (!s.empty()) {
                const size_t from = Below(s.size());
                s.insert(pos, s.substr(from, 1 + Below(64)));
            }
            break;
        case 5:
            s.insert(pos, tokens[Below(sizeof tokens / sizeof *tokens)]);
            break;
        case 6: {
            const std::string &other = m_seeds[Below(m_seeds.size())];
            if (!other.empty()) {
                const size_t from = Below(other.size());
                s.insert(pos, other.substr(from, 1 + Below(256)));
            }
            break;
        }
        default:
            s.resize(pos);
            break;
        }
    }

    const std::vector<std::string> &m_seeds;
    size_t m_index = 0;
    std::mt19937_64 m_rng{20240115};
};

rlim_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

[[noreturn]] void RunChild(const std::vector<std::string> &seeds, size_t total, int out, int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = AddressSpaceInUse() + kExtraAddressSpace;
    setrlimit(RLIMIT_AS, &limit);
    Inputs inputs(seeds);
    for (size_t i = 0; i < total; ++i) {
        const std::string input = inputs.Next();
        if (write(out, &i, sizeof i) != ssize_t(sizeof i))
            _exit(3);
        alarm(kSecondsPerInput);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.data()), input.size());
    }
    alarm(0);
    _exit(0);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SEED_FOLDER [MUTATIONS]\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> seeds = ReadSeeds(argv[1]);
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed inputs in %s\n", argv[1]);
        return 2;
    }
    const size_t mutations = argc > 2 ? size_t(std::strtoul(argv[2], nullptr, 10)) : 2000;
    const size_t total = seeds.size() + mutations;

    int fds[2];
    if (pipe(fds) != 0)
        return 2;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        close(fds[0]);
        RunChild(seeds, total, fds[1], argc, argv);
    }
    close(fds[1]);
    size_t last = 0, index = 0;
    bool started = false;
    while (read(fds[0], &index, sizeof index) == ssize_t(sizeof index)) {
        last = index;
        started = true;
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::printf("%zu inputs (%zu seeds, %zu mutations) passed\n", total, seeds.size(), mutations);
        return 0;
    }

    if (WIFSIGNALED(status))
        std::fprintf(stderr, "input %zu ended the child with signal %d (%s)%s\n", last, WTERMSIG(status),
                     strsignal(WTERMSIG(status)), WTERMSIG(status) == SIGALRM ? ": it took too long" : "");
    else
        std::fprintf(stderr, "input %zu ended the child with exit code %d\n", last, WEXITSTATUS(status));
    if (started) {
        Inputs inputs(seeds);
        std::string input;
        for (size_t i = 0; i <= last; ++i)
            input = inputs.Next();
        const std::string name = std::filesystem::path(argv[0]).filename().string() + "-failure.bin";
        std::ofstream(name, std::ios::binary).write(input.data(), std::streamsize(input.size()));
        std::fprintf(stderr, "the input (%zu bytes) is in %s/%s\n", input.size(),
                     std::filesystem::current_path().c_str(), name.c_str());
    }
    return 1;
}
