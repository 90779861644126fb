// The batch command line: what it asks for, and what is a usage error.
#include "app/batch_command_line.h"

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "support/program_run.h"

namespace {

// A request as one line of text, so cases compare as strings.
std::string described(const BatchCommandLine& line) {
    // Only Run falls through to the text built below; the other outcomes return at once, and of
    // these only a usage error carries its message into the text.
    switch (line.outcome) {
    case BatchParse::NotBatch: return "dialogue";
    case BatchParse::ShowHelp: return "help";
    case BatchParse::ShowVersion: return "version";
    case BatchParse::UsageError: return "usage: " + line.message;
    case BatchParse::Run: break;
    }
    std::string text = "run";
    // Paths keep their order on the command line, and "disk:" marks those given as images, so a
    // row also proves how folders and images interleave, as in "run disk:x.img dir disk:y.ima".
    for (const BatchPath& path : line.request.paths) text += (path.image ? " disk:" : " ") + path.path;
    // Template, output folder and verbose follow in this fixed order wherever they stood among the
    // arguments, so the expected texts must use it too: "--verbose" before "d" still gives "run d
    // template:PIANO.O01 out:lib verbose".
    if (!line.request.templateName.empty()) text += " template:" + line.request.templateName;
    if (!line.request.outFolder.empty()) text += " out:" + line.request.outFolder;
    if (line.request.verbose) text += " verbose";
    return text;
}

TEST(BatchCommandLine, Requests) {
    // Each row holds the arguments without the program's name, then the text expected from
    // described(). With "--all" and no path the request is for ".", hence "run .".
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--all"}, "run ."},
        {{"--all", "a", "b.img"}, "run a b.img"},
        {{"a", "--all"}, "run a"},
        {{"--all", "--disk", "x.img", "dir", "-d", "y.ima", "--disk=z.img"}, "run disk:x.img dir disk:y.ima disk:z.img"},
        {{"--disk", "x.img", "--all"}, "run disk:x.img"},
        {{"--all", "--template", "PIANO.O01", "--out", "lib", "--verbose", "d"},
         "run d template:PIANO.O01 out:lib verbose"},
        {{"--all", "--template=t.o01", "--out=o"}, "run . template:t.o01 out:o"},
        {{"--verbose", "--all", "--verbose"}, "run . verbose"},
        // An option's value may look like an option, or like --all.
        {{"--all", "--out", "--verbose"}, "run . out:--verbose"},
        {{"--disk", "--all", "--all"}, "run disk:--all"},
        // Answers that end at once, from left to right.
        {{"--all", "--help"}, "help"},
        {{"--template", "x", "--version"}, "version"},
        {{"--all", "-x", "--help"}, "usage: unrecognized argument '-x'"},
        // Without --all, the batch options are wrong.
        {{"--out", "o"}, "usage: option '--out' needs --all"},
        {{"--template", "t.o01", "--out", "o"}, "usage: option '--template' needs --all"},
        {{"--verbose"}, "usage: option '--verbose' needs --all"},
        {{"--disk", "x.img", "--verbose"}, "usage: option '--verbose' needs --all"},
        {{"--disk", "--all"}, "dialogue"},  // the image named "--all"
        // --disk under --all is a PATH and nothing else.
        {{"--all", "--disk"}, "usage: option '--disk' needs an image file"},
        {{"--all", "-d"}, "usage: option '-d' needs an image file"},
        {{"--all", "--disk="}, "usage: an empty image file name"},
        {{"--all", "--template"}, "usage: option '--template' needs a value"},
        {{"--all", "--out="}, "usage: option '--out' needs a value"},
        {{"--all", "--out", "a", "--out", "b"}, "usage: option '--out' given twice"},
        {{"--all", "--template", "a", "--template=b"}, "usage: option '--template' given twice"},
        {{"--all", ""}, "usage: an empty path"},
        {{"--all", "--bogus"}, "usage: unrecognized argument '--bogus'"},
        // No batch option: the dialogue's own line, whatever else it holds.
        {{}, "dialogue"},
        {{"--bogus", "--help"}, "dialogue"},
        {{"--disk", "x.img"}, "dialogue"},
        {{"SETUP.S01"}, "dialogue"},
    };
    for (const auto& [arguments, expected] : cases) {
        std::string shown;
        // Joined only to label a failure; an empty argument shows as nothing but an extra blank.
        for (const std::string& argument : arguments) shown += argument + " ";
        EXPECT_EQ(described(parseBatchCommandLine(arguments)), expected) << shown;
    }
}

// Checks the hand-over between the two parsers: the request, the message and the help answer found
// by the batch parser must come out of parseCommandLine, while other lines keep the dialogue's own
// rules.
TEST(BatchCommandLine, TheDialoguesParserHandsOverBatchLines) {
    CommandLine run = parseCommandLine({"--all", "--verbose", "a.img"});
    EXPECT_EQ(run.action, CommandAction::RunBatch);
    // An assertion that ends the test, since the next line indexes the first path.
    ASSERT_EQ(run.batch.paths.size(), 1u);
    EXPECT_EQ(run.batch.paths[0].path, "a.img");
    EXPECT_TRUE(run.batch.verbose);

    CommandLine wrong = parseCommandLine({"--out", "o"});
    EXPECT_EQ(wrong.action, CommandAction::UsageError);
    // The message holds no program name; the "tx2velkara: " in front of it appears only in the
    // program's error output, which the last test compares.
    EXPECT_EQ(wrong.message, "option '--out' needs --all");
    // Help wins although "--template" stands without "--all": the missing "--all" is no error once
    // an argument asks for help.
    EXPECT_EQ(parseCommandLine({"--template", "t", "-h"}).action, CommandAction::ShowHelp);

    // Lines without a batch option are parsed as before.
    CommandLine dialogue = parseCommandLine({"--disk", "--all"});
    // Here "--all" is the value of "--disk", so the line is no batch line and the word ends up as
    // the image's name.
    EXPECT_EQ(dialogue.action, CommandAction::RunDialogue);
    EXPECT_EQ(dialogue.diskImage, "--all");
    // The batch parser calls this same line "dialogue"; the dialogue's parser then refuses
    // "--bogus" before it gets to "--help".
    EXPECT_EQ(parseCommandLine({"--bogus", "--help"}).action, CommandAction::UsageError);
}

// Runs the real program, so it covers the exit status, the exact error text with its hint line,
// and the absence of side effects.
TEST(BatchCommandLine, UsageErrorsEndTheProgramBeforeAnythingIsTouched) {
    const std::string hint = "Try 'tx2velkara --help'.\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--out", "o"}, "tx2velkara: option '--out' needs --all\n" + hint},
        {{"--template", "t.o01"}, "tx2velkara: option '--template' needs --all\n" + hint},
        {{"--verbose"}, "tx2velkara: option '--verbose' needs --all\n" + hint},
        {{"--all", "--disk"}, "tx2velkara: option '--disk' needs an image file\n" + hint},
        {{"--all", "--bogus"}, "tx2velkara: unrecognized argument '--bogus'\n" + hint},
    };
    for (const auto& [arguments, errors] : cases) {
        // A new folder for each row, so a file left by one run cannot spoil the check of the next.
        TempDir folder;
        // Input is supplied although a refused command line should ask for nothing; the empty
        // output below shows that no prompt was printed.
        CommandRun run = runCommand(TX2VELKARA_BINARY, arguments, folder.path, "k\n0\ny\n");
        // The first argument labels a failure, so no row may have an empty argument list.
        EXPECT_EQ(run.exitStatus, 2) << arguments[0];
        EXPECT_EQ(run.errors, errors);
        EXPECT_EQ(run.output, "");
        // The folder starts empty and must stay so: the usage error has to come before any file or
        // output folder is created.
        EXPECT_TRUE(folderEntries(folder.path).empty()) << arguments[0];
    }
}

}  // namespace
