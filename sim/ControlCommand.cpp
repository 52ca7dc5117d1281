/*
 * Interprets the simulator's text control language, one line at a time. ApplyControlLine takes the
 * first word as the verb and looks it up in kVerbs. The handler it finds reads and validates the
 * rest of the line, then either changes the model's FaultPlan or State directly, or returns a
 * ServerAction with a path or input for the caller to carry out. Handlers change nothing until
 * every argument has been read, so a rejected line has no effect. WriteEdidDump and
 * WriteFirmwareDump write the files that the dump actions ask for.
 */
#include "ControlCommand.h"

#include <algorithm>
#include <fstream>
#include <sstream>

const char* const kControlHelp =
    "drop GG CC [N]       drop the next N replies to command GG CC (hex)\n"
    "corrupt [N]          corrupt the checksum of the next N replies\n"
    "delay MS             delay every reply by MS milliseconds (0: off)\n"
    "split [N]            write each of the next N replies in three pieces\n"
    "merge [N]            write each of the next N replies together with the one after it\n"
    "repeat [N]           send each of the next N replies twice\n"
    "route I O            route input I to output O\n"
    "standby              send the standby notice now\n"
    "standby-on GG CC     answer the next command GG CC not dropped with the standby notice\n"
    "refuse-part P        refuse firmware part P; accept-part P undoes it\n"
    "edid-setting HH      EDID setting reported by 03 0B (hex; 0F asks for [1111])\n"
    "input K on|off       input K has a device connected or not; output K likewise\n"
    "beep on|off          the key beep setting the matrix reports\n"
    "copy-refused on|off  refuse EDID copies to one input\n"
    "download-fails on|off  answer EDID downloads with FF\n"
    "reboot-ms MS         silence after a firmware part\n"
    "close-tcp            close the TCP connection\n"
    "close-pty            close the pseudo-terminal as an unplugged adapter\n"
    "dump-firmware PATH   write the firmware received so far to PATH\n"
    "dump-edid K PATH     write the EDID last downloaded to input K to PATH\n"
    "@K LINE              apply LINE to matrix K only (with --count); otherwise to every matrix\n";

namespace {

// The whole word must be hexadecimal in the range 00..FF. A word that is not a number, or is too
// large for int, throws and is treated as a bad argument; "-1" parses but fails the range check.
bool ReadHex(std::istringstream& in, int& value)
{
    std::string word;
    if (!(in >> word))
        return false;
    try {
        std::size_t used = 0;
        value = std::stoi(word, &used, 16);
        return used == word.size() && value >= 0 && value <= 0xFF;
    } catch (...) {
        return false;
    }
}

// Counts of pending faults stop growing here, so repeated lines cannot wrap.
constexpr int kMaxCount = 1000000;

// Both values are at most kMaxCount, so the sum cannot overflow int before it is capped: 999999 +
// 5 gives 1000000.
void AddCount(int& count, int more)
{
    count = std::min(kMaxCount, count + more);
}

// The line must end here. A stray word is consumed, but the caller rejects the line anyway.
bool AtEnd(std::istringstream& in)
{
    std::string extra;
    return !(in >> extra);
}

// A missing word is not an error: `value` becomes `fallback`. Callers that need the argument pass
// -1 and then reject anything below 1, so "route 3" fails on its missing output. A present word
// must be all decimal digits within 0..maximum.
bool ReadCount(std::istringstream& in, int& value, int fallback, int maximum)
{
    std::string word;
    if (!(in >> word)) {
        value = fallback;
        return true;
    }
    try {
        std::size_t used = 0;
        value = std::stoi(word, &used, 10);
        return used == word.size() && value >= 0 && value <= maximum;
    } catch (...) {
        return false;
    }
}

// Accepts "connected" and "disconnected" as well as "on" and "off". A missing word leaves `word`
// empty, which fails.
bool ReadSwitch(std::istringstream& in, bool& value)
{
    std::string word;
    in >> word;
    if (word == "on" || word == "connected")
        value = true;
    else if (word == "off" || word == "disconnected")
        value = false;
    else
        return false;
    return true;
}

// An error result carries no action, so nothing is done for a rejected line.
ControlResult Fail(const std::string& message)
{
    return {false, message, ServerAction::None, {}};
}

// One control verb: reads its words from `in` and applies them.
using VerbHandler = ControlResult (*)(const std::string& verb, std::istringstream& in,
                                      MatrixModel& model);

// N defaults to 1, and "drop 01 02 0" is rejected by the check that the count is at least 1. The
// counts from repeated lines add up until they reach the cap.
ControlResult Drop(const std::string&, std::istringstream& in, MatrixModel& model)
{
    int group = 0;
    int command = 0;
    int count = 0;
    if (!ReadHex(in, group) || !ReadHex(in, command) || !ReadCount(in, count, 1, kMaxCount) ||
        count < 1 || !AtEnd(in))
        return Fail("usage: drop GG CC [N] (N 1.." + std::to_string(kMaxCount) + ")");
    AddCount(model.Faults().dropReplies[CommandKey(static_cast<std::uint8_t>(group),
                                                   static_cast<std::uint8_t>(command))],
             count);
    return {};
}

// The key is kept only until OnFrame uses it once, so giving the same key twice still covers just
// one command.
ControlResult StandbyOn(const std::string&, std::istringstream& in, MatrixModel& model)
{
    int group = 0;
    int command = 0;
    if (!ReadHex(in, group) || !ReadHex(in, command) || !AtEnd(in))
        return Fail("usage: standby-on GG CC");
    model.Faults().standbyOn.insert(
        CommandKey(static_cast<std::uint8_t>(group), static_cast<std::uint8_t>(command)));
    return {};
}

// corrupt, split, merge, repeat: a count of next replies.
ControlResult NextReplies(const std::string& verb, std::istringstream& in, MatrixModel& model)
{
    // Any verb other than corrupt, split or merge lands on repeatNext, so kVerbs must send only
    // these four verbs here.
    FaultPlan& plan = model.Faults();
    int& field = verb == "corrupt" ? plan.corruptNext
                 : verb == "split" ? plan.splitNext
                 : verb == "merge" ? plan.mergeNext
                                   : plan.repeatNext;
    int count = 0;
    if (!ReadCount(in, count, 1, kMaxCount) || count < 1 || !AtEnd(in))
        return Fail("usage: " + verb + " [N] (N 1.." + std::to_string(kMaxCount) + ")");
    AddCount(field, count);
    return {};
}

// delay, reboot-ms: a time in milliseconds.
ControlResult Milliseconds(const std::string& verb, std::istringstream& in, MatrixModel& model)
{
    // The range is 0..600000, and the -1 fallback makes MS required. "delay 0" turns the delay
    // off.
    int ms = 0;
    if (!ReadCount(in, ms, -1, 600000) || ms < 0 || !AtEnd(in))
        return Fail("usage: " + verb + " MS");
    (verb == "delay" ? model.Faults().delayMs : model.Faults().rebootMs) = ms;
    return {};
}

// Checked only against kMatrixPorts, not against the model's configured input and output counts,
// so this can set routes the protocol's Route command would refuse.
ControlResult Route(const std::string&, std::istringstream& in, MatrixModel& model)
{
    int input = 0;
    int output = 0;
    if (!ReadCount(in, input, -1, kMatrixPorts) || input < 1 ||
        !ReadCount(in, output, -1, kMatrixPorts) || output < 1 || !AtEnd(in))
        return Fail("usage: route I O (1..8)");
    // The output number is 1-based and the routing array is indexed from 0: "route 3 5" stores 3
    // at index 4.
    model.State().routing[static_cast<std::size_t>(output - 1)] = static_cast<std::uint8_t>(input);
    return {};
}

// refuse-part, accept-part.
ControlResult Part(const std::string& verb, std::istringstream& in, MatrixModel& model)
{
    // Parts are 1..4. Accepting a part that was never refused is harmless, because erasing an
    // absent element does nothing.
    int part = 0;
    if (!ReadCount(in, part, -1, 4) || part < 1 || !AtEnd(in))
        return Fail("usage: " + verb + " P (1..4)");
    if (verb == "refuse-part")
        model.Faults().refusedParts.insert(part);
    else
        model.Faults().refusedParts.erase(part);
    return {};
}

ControlResult EdidSetting(const std::string&, std::istringstream& in, MatrixModel& model)
{
    int value = 0;
    if (!ReadHex(in, value) || !AtEnd(in))
        return Fail("usage: edid-setting HH");
    // Stored as given; any byte 00..FF is accepted.
    model.State().edidSetting = static_cast<std::uint8_t>(value);
    return {};
}

// input, output: whether a device is connected to port K.
ControlResult Port(const std::string& verb, std::istringstream& in, MatrixModel& model)
{
    int port = 0;
    bool on = false;
    if (!ReadCount(in, port, -1, kMatrixPorts) || port < 1 || !ReadSwitch(in, on) || !AtEnd(in))
        return Fail("usage: " + verb + " K on|off");
    // The same handler serves both verbs; only the array it writes differs.
    auto& ports = verb == "input" ? model.State().inputConnected : model.State().outputConnected;
    ports[static_cast<std::size_t>(port - 1)] = on;
    return {};
}

// beep, copy-refused, download-fails: on or off.
ControlResult Switch(const std::string& verb, std::istringstream& in, MatrixModel& model)
{
    bool on = false;
    if (!ReadSwitch(in, on) || !AtEnd(in))
        return Fail("usage: " + verb + " on|off");
    // beep belongs to State, the setting the matrix reports to a controller; the other two are
    // Faults that change how the matrix answers.
    bool& field = verb == "beep"           ? model.State().beep
                  : verb == "copy-refused" ? model.Faults().copyRefused
                                           : model.Faults().downloadFails;
    field = on;
    return {};
}

// standby, close-tcp, close-pty, help: what the servers do, or the help.
ControlResult ServerVerb(const std::string& verb, std::istringstream& in, MatrixModel&)
{
    // Even "help" must stand alone; "help drop" is rejected.
    if (!AtEnd(in))
        return Fail("usage: " + verb + " (no arguments)");
    if (verb == "help")
        return {true, kControlHelp, ServerAction::None, {}};
    return {true,
            {},
            verb == "standby"     ? ServerAction::Standby
            : verb == "close-tcp" ? ServerAction::CloseTcp
                                  : ServerAction::ClosePty,
            {}};
}

ControlResult DumpEdid(const std::string&, std::istringstream& in, MatrixModel&)
{
    int input = 0;
    std::string path;
    // PATH is one whitespace-free word, so paths containing spaces cannot be given. K is handed
    // back in `input` for the caller to pass to WriteEdidDump.
    if (!ReadCount(in, input, -1, kMatrixPorts) || input < 1 || !(in >> path) || !AtEnd(in))
        return Fail("usage: dump-edid K PATH");
    return {true, {}, ServerAction::DumpEdid, path, input};
}

ControlResult DumpFirmware(const std::string&, std::istringstream& in, MatrixModel&)
{
    std::string path;
    if (!(in >> path) || !AtEnd(in))
        return Fail("usage: dump-firmware PATH");
    return {true, {}, ServerAction::DumpFirmware, path};
}

// Searched from the top with exact, case-sensitive matches. Shared handlers receive the verb so
// they can tell their variants apart; for example "standby" and "standby-on" reach different
// handlers only because each has its own entry.
const std::pair<const char*, VerbHandler> kVerbs[] = {
    {"drop", Drop},
    {"corrupt", NextReplies},
    {"split", NextReplies},
    {"merge", NextReplies},
    {"repeat", NextReplies},
    {"delay", Milliseconds},
    {"reboot-ms", Milliseconds},
    {"route", Route},
    {"refuse-part", Part},
    {"accept-part", Part},
    {"edid-setting", EdidSetting},
    {"input", Port},
    {"output", Port},
    {"beep", Switch},
    {"copy-refused", Switch},
    {"download-fails", Switch},
    {"standby", ServerVerb},
    {"standby-on", StandbyOn},
    {"close-tcp", ServerVerb},
    {"close-pty", ServerVerb},
    {"help", ServerVerb},
    {"dump-edid", DumpEdid},
    {"dump-firmware", DumpFirmware},
};

} // namespace

ControlResult ApplyControlLine(const std::string& line, MatrixModel& model)
{
    std::istringstream in(line);
    std::string verb;
    // A blank or all-whitespace line reads no verb and succeeds without doing anything, as does a
    // line whose first word starts with '#'. verb[0] is only read after a word was extracted, so
    // it is never read from an empty string.
    if (!(in >> verb) || verb[0] == '#')
        return {};
    for (const auto& [name, handler] : kVerbs) {
        if (verb == name)
            return handler(verb, in, model);
    }
    return Fail("unknown control command '" + verb + "' (try help)");
}

// `input` must be 1..8 because it indexes downloadedEdid directly. The file is truncated first, so
// an input with no download produces an empty file.
bool WriteEdidDump(const MatrixModel& model, int input, const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto& edid = model.State().downloadedEdid[static_cast<std::size_t>(input - 1)];
    out.write(reinterpret_cast<const char*>(edid.data()),
              static_cast<std::streamsize>(edid.size()));
    // False when the file could not be created or a write failed.
    return static_cast<bool>(out);
}

// The data of every part is written back to back, with no separator between parts.
bool WriteFirmwareDump(const MatrixModel& model, const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& [part, data] : model.Firmware())
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}
