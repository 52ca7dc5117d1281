// Times whole matrixctl processes over loopback TCP against their floor, all
// in this one program: each process is timed from just before it is spawned
// to its exit as waitpid reports it, with no other process started inside
// the interval. The floor of a command is a bare QCoreApplication start and
// exit plus a raw client doing the command's exchange, timed the same way.
// The three run in turn, so that a change in the machine's load falls on all
// alike. Prints a Markdown table of medians and 90th percentiles.
//   matrixctl-timing [RUNS]        default 50 runs a command
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// Starts `arguments` with standard output and error on /dev/null (or on
// `outputFd`); returns its process id.
pid_t Spawn(const std::vector<std::string>& arguments, int outputFd = -1)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Microseconds from the spawn to the exit; -1 when the process failed.
long TimeProcess(const std::vector<std::string>& arguments)
{
    const auto start = Clock::now();
    const pid_t pid = Spawn(arguments);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    const auto end = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return long(std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
}

long Percentile(std::vector<long> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = std::min(values.size() - 1, std::size_t(double(values.size()) * fraction));
    return values[index];
}

std::string Milliseconds(long microseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", double(microseconds) / 1000.0);
    return text;
}

// The simulator, started at a loopback address of its own; gone with this.
struct Simulator {
    std::string address;
    pid_t pid = -1;

    Simulator()
    {
        std::mt19937 random(std::random_device{}());
        address = "127." + std::to_string(32 + random() % 192) + "." +
                  std::to_string(random() % 256) + "." + std::to_string(1 + random() % 200);
        int output[2];
        if (pipe(output) != 0)
            return;
        pid = Spawn({MATRIX_SIM_PATH, "--tcp", address + ":8000", "--no-udp"}, output[1]);
        close(output[1]);
        // It says "ready" once it listens.
        std::string said;
        char byte = 0;
        while (said.find("ready") == std::string::npos && read(output[0], &byte, 1) == 1)
            said += byte;
        close(output[0]);
        if (said.find("ready") == std::string::npos)
            pid = -1;
    }
    ~Simulator()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};
} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    Simulator sim;
    if (sim.pid < 0) {
        std::fprintf(stderr, "matrix-sim did not start\n");
        return 1;
    }
    // A settings folder of its own: the store is read as on a first use.
    char folder[] = "/tmp/matrixctl-timing-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    setenv("XDG_CONFIG_HOME", folder, 1);

    struct Command {
        std::string name;
        std::vector<std::string> ctl;
        std::vector<std::string> raw;
    };
    const std::vector<Command> commands{
        {"route A N",
         {MATRIXCTL_PATH, "--tcp", sim.address, "route", "A"},
         {RAW_EXCHANGE_PATH, sim.address, "route"}},
        {"routing",
         {MATRIXCTL_PATH, "--tcp", sim.address, "routing"},
         {RAW_EXCHANGE_PATH, sim.address, "routing"}},
        {"info",
         {MATRIXCTL_PATH, "--tcp", sim.address, "info"},
         {RAW_EXCHANGE_PATH, sim.address, "info"}},
    };
    std::printf("| process | median | p90 | floor median | ratio |\n|---|---|---|---|---|\n");
    int status = 0;
    std::vector<long> cores;
    for (const Command& command : commands) {
        std::vector<long> ctl, core, raw;
        for (int run = 0; run < runs; ++run) {
            std::vector<std::string> ctlArguments = command.ctl;
            std::vector<std::string> rawArguments = command.raw;
            if (command.name == "route A N") {
                ctlArguments.push_back(std::to_string(run % 4 + 1));
                rawArguments.push_back(std::to_string((run + 1) % 4 + 1));
            }
            ctl.push_back(TimeProcess(ctlArguments));
            core.push_back(TimeProcess({BARE_CORE_PATH}));
            raw.push_back(TimeProcess(rawArguments));
        }
        for (const auto* values : {&ctl, &core, &raw}) {
            if (std::find(values->begin(), values->end(), -1) != values->end()) {
                std::fprintf(stderr, "a process of %s failed\n", command.name.c_str());
                status = 1;
            }
        }
        const long floor = Percentile(core, 0.5) + Percentile(raw, 0.5);
        std::printf("| matrixctl %s | %s | %s | %s | %.2f |\n", command.name.c_str(),
                    Milliseconds(Percentile(ctl, 0.5)).c_str(),
                    Milliseconds(Percentile(ctl, 0.9)).c_str(), Milliseconds(floor).c_str(),
                    double(Percentile(ctl, 0.5)) / double(floor));
        std::printf("| raw client, %s | %s | %s | | |\n", command.name.c_str(),
                    Milliseconds(Percentile(raw, 0.5)).c_str(),
                    Milliseconds(Percentile(raw, 0.9)).c_str());
        cores.insert(cores.end(), core.begin(), core.end());
    }
    std::printf("| bare QCoreApplication | %s | %s | | |\n",
                Milliseconds(Percentile(cores, 0.5)).c_str(),
                Milliseconds(Percentile(cores, 0.9)).c_str());
    std::string remove = std::string("rm -rf ") + folder;
    return std::system(remove.c_str()) == 0 ? status : 1;
}
