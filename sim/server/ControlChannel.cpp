/*
 * Reads control lines from standard input, splits them at newlines and answers each on standard
 * output; Apply picks the target matrices and merges their results.
 */
#include "ControlChannel.h"

#include "SimMatrix.h"

#include <cstdio>
#include <unistd.h>
#include <utility>

ControlChannel::ControlChannel(std::vector<SimMatrix*> matrices, QObject* parent)
    : QObject(parent), matrices_(std::move(matrices)),
      notifier_(STDIN_FILENO, QSocketNotifier::Read)
{
    connect(&notifier_, &QSocketNotifier::activated, this, &ControlChannel::OnReadable);
}

bool ControlChannel::Apply(const std::string& line, std::string* reply)
{
    std::string command = line;
    std::vector<SimMatrix*> targets = matrices_;
    if (!command.empty() && command[0] == '@') {
        const std::size_t space = command.find(' ');
        int number = 0;
        try {
            // With no space, the length npos - 1 reaches the end of the line, so "@2" alone
            // selects matrix 2 with an empty command; a number that fails to parse becomes 0 and
            // is refused.
            number = std::stoi(command.substr(1, space - 1));
        } catch (...) {
            number = 0;
        }
        if (number < 1 || number > static_cast<int>(matrices_.size())) {
            *reply = "error: no matrix " + command.substr(1, space - 1);
            return false;
        }
        targets = {matrices_[static_cast<std::size_t>(number - 1)]};
        command = space == std::string::npos ? std::string() : command.substr(space + 1);
    }
    bool ok = true;
    std::string message;
    for (SimMatrix* matrix : targets) {
        ControlResult result = matrix->Control(command);
        if (!result.ok) {
            ok = false;
            message = result.message;
        } else if (message.empty()) {
            message = result.message;
        }
    }
    *reply = ok ? (message.empty() ? "ok" : message + "ok") : "error: " + message;
    return ok;
}

void ControlChannel::OnReadable()
{
    char buffer[1024];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        // End of input (for example </dev/null): the matrix keeps running.
        notifier_.setEnabled(false);
        return;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        // overlong_ set by an earlier read means this line's start was already thrown away;
        // exchange also clears the flag for the next line.
        if (std::exchange(overlong_, false) || line.size() > kMaxLineLength) {
            // Refused whole: no part of it is taken for a command.
            Answer("error: control line longer than " + std::to_string(kMaxLineLength) +
                   " characters");
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string reply;
        Apply(line, &reply);
        Answer(reply);
    }
    // A partial line over the limit is discarded now and the flag set, so the buffer stays bounded
    // and the rest up to its newline is refused.
    if (pending_.size() > kMaxLineLength) {
        overlong_ = true;
        pending_.clear();
    }
}

void ControlChannel::Answer(const std::string& reply)
{
    // Flushed so that a process driving standard input sees each answer at once.
    std::printf("%s\n", reply.c_str());
    std::fflush(stdout);
}
