// A program's command line from one table of its options: the parsing, the
// usage line, --help and --version all come from the rows, so that an
// option is named in one place. farsk and farsk-run each make their table
// (main/command_line.cpp, tools/runner.cpp).
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace front {

// The programs' version, as --version prints it.
extern const char* const ProgramVersion;

// One option: NAME alone when it takes no value, NAME VALUE or NAME=VALUE
// when it takes one.
struct OptionRow {
  const char* Name;   // "--frames"
  const char* Value;  // the value's word in the usage and in --help ("N"); nullptr: no value
  const char* Help;   // what --help says of it; each '\n' begins another line
  // Takes the option (the value is "" for one without); false with a message.
  std::function<bool(const std::string& value, std::string& error)> Take;
  bool Repeats = false;           // may be given again, each time adding one ("..." in the usage)
  const char* Missing = nullptr;  // the message for a missing value; nullptr: "NAME needs a value"
  const char* Alias = nullptr;    // a short form, "-h"
  bool InUsage = true;            // shown in the usage line (--help lists every row)
};

// What a program's command line looks like around its options.
struct CommandLineShape {
  const char* Program;      // "farsk-run"
  const char* Operand;      // the one argument that is not an option: "ROM", "[FILE]"
  const char* OperandHelp;  // what --help says of it
  bool OperandFirst;        // "farsk-run ROM [--frames N]..." rather than "farsk [--spec] [FILE]"
};

// The rows of --help and --version, which set the flags they are given.
OptionRow HelpRow(bool& help);
OptionRow VersionRow(bool& version);

// Parses the arguments after the program's name by the table: an argument
// that begins with '-' (but "-" alone) is an option, "--" makes every
// argument after it an operand, and the operands go to `operand` in order.
// False with a message: an unknown option, a missing value, a value given
// to an option without one, or what a row or `operand` refuses.
bool ParseOptions(const std::vector<OptionRow>& table, const std::vector<std::string>& args,
                  const std::function<bool(const std::string& arg, std::string& error)>& operand,
                  std::string& error);

// "usage: PROGRAM ...", wrapped to 100 columns, ending in a newline.
std::string UsageText(const CommandLineShape& shape, const std::vector<OptionRow>& table);
// The usage, a blank line, then the operand and every row with its help.
std::string HelpText(const CommandLineShape& shape, const std::vector<OptionRow>& table);
// "PROGRAM VERSION\n".
std::string VersionText(const CommandLineShape& shape);

}  // namespace front
