#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <string>
#include <vector>

class SimMatrix;

// Control lines on standard input. "@K line" talks to matrix K only; other
// lines go to every matrix. Each line is answered "ok" or "error: ...".
class ControlChannel : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxLineLength = 4096;

    ControlChannel(std::vector<SimMatrix*> matrices, QObject* parent = nullptr);

    // Also used for the --fault lines given on the command line.
    bool Apply(const std::string& line, std::string* reply);

private:
    void OnReadable();
    static void Answer(const std::string& reply);

    std::vector<SimMatrix*> matrices_;
    QSocketNotifier notifier_;
    std::string pending_;
    // The line being read is already too long; it is dropped at its end.
    bool overlong_ = false;
};
