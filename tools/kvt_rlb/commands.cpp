/*
 * Binds each command word to its usage line, help text, argument kinds, options and handler, and
 * hands the result out as one read-only table. The handlers take their arguments by position and
 * look options up by spelling, so the arrays here are a contract with them: moving a positional or
 * renaming an option means changing the handler as well. In the commands that work on one
 * resource, the file, type and id are arguments 0, 1 and 2, and a data file is argument 3.
 */
#include "kvt_rlb/commands.h"

namespace {

// Shared by list, verify and create, whose handlers read only args[0].
constexpr Positional kFile[] = {{"FILE", ArgKind::Path}};
constexpr Positional kDir[] = {{"DIR", ArgKind::Path}};
// Shared by extract, show, delete and rename. Their handlers read args[2].id directly, so the kind
// must be one that yields a number.
constexpr Positional kFileTypeId[] = {
    {"FILE", ArgKind::Path}, {"TYPE", ArgKind::Type}, {"ID", ArgKind::Id}};
// Only add accepts "next". For "add LIB DRVR next data.bin" RunAdd finds LIB in args[0], DRVR in
// args[1], the next flag set in args[2] and data.bin in args[3].
constexpr Positional kAddArgs[] = {{"FILE", ArgKind::Path},
                                   {"TYPE", ArgKind::Type},
                                   {"ID", ArgKind::IdOrNext},
                                   {"DATAFILE", ArgKind::Path}};
// Same order as kAddArgs, but with a plain Id: RunReplace reads only the number and would not
// notice a "next".
constexpr Positional kReplaceArgs[] = {{"FILE", ArgKind::Path},
                                       {"TYPE", ArgKind::Type},
                                       {"ID", ArgKind::Id},
                                       {"DATAFILE", ArgKind::Path}};

// The order gives the comparison its direction: the first library supplies the old (-) side, the
// second the new (+) side.
constexpr Positional kDiffArgs[] = {{"OLD", ArgKind::Path}, {"NEW", ArgKind::Path}};

// The last field names the option that excludes this one, and each of the pair names the other so
// that the order on the command line does not matter. RunList itself does not check: it tests
// --json first and would ignore --tsv.
constexpr Option kListOptions[] = {
    {"--tsv", nullptr, ArgKind::Flag, "tab-separated lines without a heading", "--json"},
    {"--json", nullptr, ArgKind::Flag, "one JSON document (see kvt_rlb(1))", "--tsv"}};
constexpr Option kShowOptions[] = {
    {"--json", nullptr, ArgKind::Flag, "the fields and the bytes as one JSON document"}};
// The value is a Path, yet RunExtract also takes "-" here and then writes to standard output as if
// -o were absent.
constexpr Option kExtractOptions[] = {
    {"-o", "OUT", ArgKind::Path, "write the bytes to OUT instead of standard output"}};
// Neither option excludes the other, so both may be given together.
constexpr Option kDiffOptions[] = {
    {"--bytes", nullptr, ArgKind::Flag, "also show the rows of changed bytes in hexadecimal"},
    {"--json", nullptr, ArgKind::Flag, "the changes as one JSON document"}};
// RunAdd treats an empty NAME like no name. The preload mark is set in a second step, after the
// resource exists and its id is known.
constexpr Option kAddOptions[] = {
    {"--name", "NAME", ArgKind::Name, "give the resource a name (at most 64 characters)"},
    {"--preload", nullptr, ArgKind::Flag, "mark the resource to be read when the library opens"}};
// Only the two name options exclude each other; --id goes with either. That at least one of the
// three is present cannot be told from this table, so RunRename checks it.
constexpr Option kRenameOptions[] = {
    {"--id", "NEWID", ArgKind::Id, "give the resource a new id"},
    {"--name", "NAME", ArgKind::Name, "give the resource a new name (at most 64 characters)",
     "--no-name"},
    {"--no-name", nullptr, ArgKind::Flag, "remove the resource's name", "--name"}};

// Each entry holds the name, usage, summary, help, positionals, options and handler, in that
// order; empty braces stand for a command without options. The usage and help texts are written by
// hand, so a change to an argument array, or to a limit such as the 65535 bytes in cmd_edit.cpp,
// has to be repeated here.
constexpr Command kCommands[] = {
    {"list", "FILE [--tsv | --json]", "list the resources of a library",
     "Lists every resource in the order of the library's maps: type, id, size, whether it is\n"
     "preloaded, and its name. Bytes outside printable ASCII in types and names are shown as\n"
     "\\xHH, a backslash as \\\\. --json prints one document for scripts, with each type\n"
     "and name also in hexadecimal; kvt_rlb(1) describes its fields.",
     kFile, kListOptions, RunList},
    {"verify",
     "FILE",
     "check that a library opens",
     "Opens the library as the programs do. Prints \"FILE: ok\" and exits 0, or prints\n"
     "\"kvt_rlb: FILE: NAME (CODE): text\" on standard error for the code the library\n"
     "reports and exits 1.",
     kFile,
     {},
     RunVerify},
    {"extract", "FILE TYPE ID [-o OUT]", "write a resource's bytes out",
     "Writes the resource's data to OUT, or to standard output without -o (or with -o -).\n"
     "Resources larger than 30000 bytes cannot be loaded by the library and are refused.",
     kFileTypeId, kExtractOptions, RunExtract},
    {"show", "FILE TYPE ID [--json]", "decode a resource field by field",
     "Decodes the records of KVT.RLB field by field: CARD 1, any DRVR (its header and its\n"
     "stand-in descriptor), DCFG 3, 10, 15, 20 and 50, any CCIO of 8 or 28 bytes and DTBL 1.\n"
     "Anything else is shown as a hexadecimal dump. Resources larger than 30000 bytes cannot\n"
     "be loaded by the library and are refused. --json prints the record's name, its fields\n"
     "as label and value, and its bytes in hexadecimal as one document.",
     kFileTypeId, kShowOptions, RunShow},
    {"diff", "OLD NEW [--bytes] [--json]", "show what changed between two libraries",
     "Compares two libraries resource by resource, by type and id (where ids repeat, the k-th\n"
     "resource with a type and id in OLD is matched with the k-th in NEW, and named with #k),\n"
     "and prints one line for each resource that was added, removed, or changed in its data,\n"
     "name or preload mark, in the new library's map order (resources only OLD has follow\n"
     "those of their type). The fields of a changed record that show decodes are listed old\n"
     "(-) and new (+); --bytes adds the rows of changed bytes. Exits 0 when nothing differs, 1\n"
     "when something does, and 2 when a library cannot be read or on a usage error. --json\n"
     "prints the changes as one document, with the same exit statuses.",
     kDiffArgs, kDiffOptions, RunDiff},
    {"create",
     "FILE",
     "create an empty library",
     "Creates a new library holding no resources. An existing FILE is refused.",
     kFile,
     {},
     RunCreate},
    {"add", "FILE TYPE ID DATAFILE [--name NAME] [--preload]", "add a resource",
     "Adds the bytes of DATAFILE (\"-\" for standard input, at most 65535 bytes) as a new\n"
     "resource. ID \"next\" takes the smallest free id >= 0 of the type and prints it.",
     kAddArgs, kAddOptions, RunAdd},
    {"replace",
     "FILE TYPE ID DATAFILE",
     "replace a resource's data",
     "Replaces the resource's data by the bytes of DATAFILE (\"-\" for standard input, at most\n"
     "65535 bytes). Its id, name and preload mark stay.",
     kReplaceArgs,
     {},
     RunReplace},
    {"delete",
     "FILE TYPE ID",
     "delete a resource",
     "Deletes the resource and its name; a type left without resources disappears.",
     kFileTypeId,
     {},
     RunDelete},
    {"rename", "FILE TYPE ID [--id NEWID] [--name NAME | --no-name]",
     "change a resource's id or name",
     "Gives the resource a new id, a new name, or no name. At least one option is needed.",
     kFileTypeId, kRenameOptions, RunRename},
    {"demo",
     "DIR",
     "write a demo installation",
     "Writes into DIR (created if missing) a demo KVT.RLB with a stand-in driver and a\n"
     "configuration record for every interface, a machine file machine.ini for KVT_MACHINE\n"
     "on which those drivers find their hardware, and a TESSEL.INI holding every setting\n"
     "with its default. Refuses to overwrite any of the three; on failure nothing is left.",
     kDir,
     {},
     RunDemo},
};

}  // namespace

// The view refers to a constant array that lives as long as the program, so callers may keep it.
// Entries come in the order written above.
std::span<const Command> Commands() {
  return kCommands;
}
