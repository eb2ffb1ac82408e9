/*
 * Parses a command line against a table of option rows and builds the usage, help and version
 * texts from the same rows. ParseOptions looks each option up with FindRow, settles its value and
 * hands that to the row's Take, while operands go to the caller's function. HelpText starts with
 * UsageText and then lists the operand and the rows in one aligned column. No state is kept here
 * between calls; results leave through the return value, the error string and whatever the
 * callbacks change.
 */
#include "main/option_table.h"

#include <algorithm>

namespace front {

const char* const ProgramVersion = FARSK_VERSION;

namespace {

constexpr size_t UsageColumns = 100;

// Names must match in full, so abbreviations are not found, and the first matching row wins. The
// result points into the table and is valid only as long as the table is unchanged.
const OptionRow* FindRow(const std::vector<OptionRow>& table, const std::string& name) {
  for (const OptionRow& row : table) {
    if (name == row.Name || (row.Alias && name == row.Alias)) return &row;
  }
  return nullptr;
}

// "--frames N", "--help, -h".
std::string Label(const OptionRow& row) {
  std::string label = row.Name;
  if (row.Value) label += std::string(" ") + row.Value;
  if (row.Alias) label += std::string(", ") + row.Alias;
  return label;
}

std::string UsageWord(const OptionRow& row) {
  std::string word = "[";
  word += row.Name;
  if (row.Value) {
    word += ' ';
    word += row.Value;
  }
  word += "]";
  if (row.Repeats) word += "...";
  return word;
}

// The label in a column of `width`, then the help, its further lines in the
// same column.
void AddHelp(std::string& text, const std::string& label, const char* help, size_t width) {
  text += "  " + label;
  // The label must not be longer than width, or the unsigned subtraction wraps to a huge count.
  // HelpText ensures this by measuring the labels first.
  text += std::string(width - label.size(), ' ');
  for (const char* c = help; *c; ++c) {
    text += *c;
    if (*c == '\n') text += std::string(2 + width, ' ');
  }
  text += '\n';
}

}  // namespace

// The row keeps a reference to the flag, so the flag must outlive the table. Taking the option
// does not end the parsing: a later unknown option still makes ParseOptions fail.
OptionRow HelpRow(bool& help) {
  return {"--help", nullptr, "print this help and end", [&help](const std::string&, std::string&) {
            help = true;
            return true;
          },
          false, nullptr, "-h", false};
}

OptionRow VersionRow(bool& version) {
  return {"--version", nullptr, "print the program's version and end",
          [&version](const std::string&, std::string&) {
            version = true;
            return true;
          },
          false, nullptr, nullptr, false};
}

bool ParseOptions(const std::vector<OptionRow>& table, const std::vector<std::string>& args,
                  const std::function<bool(const std::string& arg, std::string& error)>& operand,
                  std::string& error) {
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "--") {
      options = false;
      continue;
    }
    // An empty argument and "-" alone are shorter than two characters and so count as operands.
    if (!options || arg.size() < 2 || arg[0] != '-') {
      if (!operand(arg, error)) return false;
      continue;
    }
    // --name=value
    const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const OptionRow* row = FindRow(table, name);
    if (!row) {
      error = "unknown option " + arg;
      return false;
    }
    std::string value;
    if (!row->Value) {
      if (equals != std::string::npos) {
        error = name + " takes no value";
        return false;
      }
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken as the value whatever it looks like, even one that begins with
      // '-'; the increment keeps the loop from reading it again.
      value = args[++i];
    } else {
      error = row->Missing ? row->Missing : name + " needs a value";
      return false;
    }
    // Rows take effect as they are met, so a failure further on leaves the earlier ones applied.
    if (!row->Take(value, error)) return false;
  }
  return true;
}

std::string UsageText(const CommandLineShape& shape, const std::vector<OptionRow>& table) {
  std::vector<std::string> words;
  if (shape.OperandFirst) words.push_back(shape.Operand);
  for (const OptionRow& row : table) {
    if (row.InUsage) words.push_back(UsageWord(row));
  }
  if (!shape.OperandFirst) words.push_back(shape.Operand);
  const std::string start = "usage: " + std::string(shape.Program);
  std::string text = start;
  size_t line = text.size();
  for (const std::string& word : words) {
    // The 1 is the blank before the word: at column 90 a word of 9 characters still fits, one of
    // 10 wraps. The second test keeps a word too long for any line from leaving an empty line
    // before it.
    if (line + 1 + word.size() > UsageColumns && line > start.size()) {
      text += '\n' + std::string(start.size(), ' ');
      line = start.size();
    }
    text += ' ' + word;
    line += 1 + word.size();
  }
  return text + '\n';
}

std::string HelpText(const CommandLineShape& shape, const std::vector<OptionRow>& table) {
  std::string operand = shape.Operand;
  // The brackets mark an optional operand in the usage line only; in the help list "[FILE]"
  // becomes "FILE".
  std::erase(operand, '[');
  std::erase(operand, ']');
  size_t width = operand.size();
  for (const OptionRow& row : table) width = std::max(width, Label(row).size());
  // Two blanks separate the longest label from its help: if that is "--frames N", with 10
  // characters, the column is 12 wide.
  width += 2;
  std::string text = UsageText(shape, table) + '\n';
  AddHelp(text, operand, shape.OperandHelp, width);
  for (const OptionRow& row : table) AddHelp(text, Label(row), row.Help, width);
  return text;
}

std::string VersionText(const CommandLineShape& shape) {
  return std::string(shape.Program) + " " + ProgramVersion + "\n";
}

}  // namespace front
