/*
 * Checks CProfileFile on real files in a temporary folder: the exact bytes it writes, the lines
 * and structures it accepts, and how ".tmp", ".ini" and ".old" replace one another. Reading goes
 * through Open, EnterSection and GetString; writing goes through Open, BeginSection, WriteString
 * and Close(true), and only that last call puts the new text in place of the old. The tests lay
 * out files, run one of these paths and look at the values, the remaining files or the error
 * raised. Key lines, structures, numbers and repair states are tables of cases run through a
 * shared test body.
 */
#include "settings/ProfileFile.h"

#include "platform/FileException.h"
#include "platform/LockedFile.h"
#include "resources/ResourceException.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/FileErrors.h"
#include "tests/support/TempDir.h"

#include <climits>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace strings;

namespace {

// Header "Corvalink", section "Router Information" with the keys "Model" and "Address".
constexpr unsigned kHeader = IDS_SECTION_HEADER;
// CProfileFile takes its names as resource ids, while the test files spell them out, so a changed
// string resource shows up as a failing test.
constexpr unsigned kSection = IDS_SECTION_ROUTER;
constexpr unsigned kOtherSection = IDS_SECTION_OPTIONS;
constexpr unsigned kKey = IDS_KEY_MODEL;
constexpr unsigned kOtherKey = IDS_KEY_ADDRESS;

class ProfileFileTest : public ::testing::Test
{
protected:
    // The path has no extension, because CProfileFile derives the names of its three files from
    // it.
    std::string Base() const { return dir.File("Corvalink"); }
    std::string Ini() const { return Base() + ".ini"; }
    std::string Old() const { return Base() + ".old"; }
    std::string Tmp() const { return Base() + ".tmp"; }

    // A complete file whose one section holds Model = `model`.
    static std::string FileWithModel(const std::string& model)
    {
        // A section is closed by repeating its opening line. With the CRLF line ends and none
        // after the last line, these are the same bytes that WriteModel leaves for this model.
        return "[Corvalink]\r\n[Corvalink]\r\n\r\n[Router Information]\r\nModel = " + model +
               "\r\n[Router Information]";
    }

    // The value of Model read from the file as it stands, with a reading Open.
    std::string ReadModel()
    {
        // The last argument chooses the direction: true opens for reading, false for writing.
        CProfileFile file(Base(), kHeader, true);
        // Errors pass through to the caller as exceptions, so a test can wrap the whole of
        // ReadModel in EXPECT_FILE_ERROR.
        file.Open();
        file.EnterSection(kSection);
        std::string model = file.GetString(kKey);
        file.CloseRead();
        return model;
    }

    void WriteModel(const std::string& model)
    {
        CProfileFile file(Base(), kHeader, false);
        file.Open();
        file.BeginSection(kSection);
        file.WriteString(kKey, model);
        // The argument true commits; until then the text is only in ".tmp" and an existing ".ini"
        // keeps its content.
        file.Close(true);
    }

    CTempDir dir;
};

TEST_F(ProfileFileTest, WritesTheHeaderAloneWhenNoSectionIsBegun)
{
    CProfileFile file(Base(), kHeader, false);
    file.Open();
    // Written before any BeginSection, so the line lands inside the header section.
    file.WriteInt(IDS_KEY_FILE_FORMAT_VERSION, 4);
    file.Close(true);
    // A header without sections keeps the line end after its closing line, whereas a file with
    // sections ends without one.
    EXPECT_EQ(CTempDir::ReadFile(Ini()), "[Corvalink]\r\nFileFormatVersion = 4\r\n[Corvalink]\r\n");
    EXPECT_FALSE(CTempDir::Exists(Tmp()));
    EXPECT_FALSE(CTempDir::Exists(Old()));
}

TEST_F(ProfileFileTest, WritesAnEmptyLineBeforeEachSectionAndNoLineEndAtTheEnd)
{
    CProfileFile file(Base(), kHeader, false);
    file.Open();
    // A negative number is written with its sign, although reading accepts digits only.
    file.WriteInt(IDS_KEY_FILE_FORMAT_VERSION, -7);
    file.BeginSection(kSection);
    // The value is written without escaping. Reading divides a line at its first "=", so the
    // second one stays part of the value.
    file.WriteString(kKey, "a = b");
    file.WriteString(kOtherKey, "");
    // No call ends a section: beginning the next one, or closing the file, writes the closing
    // line. "Options" therefore appears as two adjacent lines with nothing between them.
    file.BeginSection(kOtherSection);
    file.BeginSection(IDS_SECTION_CONFIGURATION);
    file.WriteInt(IDS_KEY_TIMER_INTERVAL, 10);
    file.Close(true);
    EXPECT_EQ(CTempDir::ReadFile(Ini()), "[Corvalink]\r\n"
                                         "FileFormatVersion = -7\r\n"
                                         "[Corvalink]\r\n"
                                         "\r\n"
                                         "[Router Information]\r\n"
                                         "Model = a = b\r\n"
                                         "Address = \r\n"
                                         "[Router Information]\r\n"
                                         "\r\n"
                                         "[Options]\r\n"
                                         "[Options]\r\n"
                                         "\r\n"
                                         "[Configuration]\r\n"
                                         "CorvalinkTimerInterval = 10\r\n"
                                         "[Configuration]");
}

TEST_F(ProfileFileTest, NewFileIsReadableAndWritableByItsOwnerOnly)
{
    // A leftover ".tmp" that others could read must not pass its permissions on.
    CTempDir::WriteFile(Tmp(), "leftover");
    // The mode is set explicitly, because the one a new file gets depends on the umask.
    ASSERT_EQ(chmod(Tmp().c_str(), 0644), 0);
    CTempDir::WriteFile(Ini(), FileWithModel("old"));
    ASSERT_EQ(chmod(Ini().c_str(), 0644), 0);
    WriteModel("new");
    // The keyword is needed, as stat names both a structure and a function.
    struct stat info
    {
    };
    ASSERT_EQ(stat(Ini().c_str(), &info), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadModel(), "new");
}

// One line placed inside the section, and what asking for Model gives. The value counts only when
// the line is found.
struct SKeyLineCase
{
    const char* line;
    bool found;
    const char* value;
};

class KeyLineTest : public ProfileFileTest, public ::testing::WithParamInterface<SKeyLineCase>
{
};

TEST_P(KeyLineTest, ReadsKeyLinesTolerantly)
{
    const SKeyLineCase& c = GetParam();
    // The lines here end in LF alone, while the written files use CRLF; the reader takes both.
    CTempDir::WriteFile(Ini(), std::string("[Corvalink]\n[Corvalink]\n[Router Information]\n") +
                                   c.line + "\n[Router Information]\n");
    CProfileFile file(Base(), kHeader, true);
    file.Open();
    file.EnterSection(kSection);
    if (c.found)
        EXPECT_EQ(file.GetString(kKey), c.value);
    else
        EXPECT_FILE_ERROR(file.GetString(kKey), CFileException::Generic);
}

// The first "=" divides the line. Blanks around key and value are dropped, blanks inside the value
// stay, and an empty value is still a value. The key must match as a whole and in its case, so
// "Mode", "ModelX" and "model" are all different keys, and a line starting with ";" or "#" does
// not match either.
INSTANTIATE_TEST_SUITE_P(
    Lines, KeyLineTest,
    ::testing::Values(SKeyLineCase{"Model=SAR703", true, "SAR703"},
                      SKeyLineCase{"Model = SAR703", true, "SAR703"},
                      SKeyLineCase{" \t Model  \t=   SAR703 \t \r", true, "SAR703"},
                      SKeyLineCase{"Model=", true, ""}, SKeyLineCase{"Model =   ", true, ""},
                      SKeyLineCase{"Model = a=b = c", true, "a=b = c"},
                      SKeyLineCase{"Model = two  words", true, "two  words"},
                      SKeyLineCase{"=Model", false, ""}, SKeyLineCase{"Model", false, ""},
                      SKeyLineCase{";Model = x", false, ""}, SKeyLineCase{"#Model = x", false, ""},
                      SKeyLineCase{"model = x", false, ""}, SKeyLineCase{"Mode = x", false, ""},
                      SKeyLineCase{"ModelX = x", false, ""}));

TEST_F(ProfileFileTest, BracketLinesMatchTrimmedNamesCaseSensitively)
{
    // The lower-case section comes first and has a Model of its own, so a comparison that ignored
    // case would return "lower". The blank lines inside the header must not disturb it.
    CTempDir::WriteFile(Ini(), "  [ Corvalink ]  \r\n\r\n  \t\r\n[Corvalink]\r\n"
                               "[router information]\r\nModel = lower\r\n[router information]\r\n"
                               "[  Router Information\t]\r\nModel = right\r\n[Router Information]");
    CProfileFile file(Base(), kHeader, true);
    file.Open();
    file.EnterSection(kSection);
    EXPECT_EQ(file.GetString(kKey), "right");
}

TEST_F(ProfileFileTest, ReadsTheLastLineWithoutALineEnd)
{
    CTempDir::WriteFile(Ini(), FileWithModel("last"));
    EXPECT_EQ(ReadModel(), "last");
}

TEST_F(ProfileFileTest, EachKeyLineIsTakenOnceAndEntriesStayAcrossSections)
{
    CTempDir::WriteFile(Ini(), "[Corvalink]\nModel = header\n[Corvalink]\n"
                               "[Router Information]\nModel = first\nAddress = a\n"
                               "[Router Information]\n"
                               "[Options]\nModel = second\n[Options]\n");
    CProfileFile file(Base(), kHeader, true);
    file.Open();
    // Entering a section adds its key lines to those already collected, and Open has collected the
    // header's, so three Model lines are waiting after the next call.
    file.EnterSection(kSection);
    file.EnterSection(kOtherSection);
    // GetString hands out the oldest remaining line for the key and uses it up: "header", "first",
    // "second", and then an error.
    EXPECT_EQ(file.GetString(kKey), "header");
    EXPECT_EQ(file.GetString(kKey), "first");
    EXPECT_EQ(file.GetString(kKey), "second");
    EXPECT_FILE_ERROR(file.GetString(kKey), CFileException::Generic);
    // The entry from the first section is still there, although another section has been entered
    // since.
    EXPECT_EQ(file.GetString(kOtherKey), "a");
}

TEST_F(ProfileFileTest, SectionsAreFoundForwardOnly)
{
    CTempDir::WriteFile(Ini(), "[Corvalink]\n[Corvalink]\n[Options]\n[Options]\n"
                               "[Router Information]\nModel = m\n[Router Information]\n");
    CProfileFile file(Base(), kHeader, true);
    file.Open();
    file.EnterSection(kSection); // skips "Options"
    EXPECT_EQ(file.GetString(kKey), "m");
    // "Options" lies before the current position, so the search runs to the end of the file
    // without meeting it.
    EXPECT_FILE_ERROR(file.EnterSection(kOtherSection), CFileException::EndOfFile);
}

// A file with a gap in its structure. The name also becomes the test's name, so it may hold only
// letters, digits and underscores.
struct SStructureCase
{
    const char* name;
    const char* content;
    bool openFails; // else: entering "Router Information" fails
};

class StructureTest : public ProfileFileTest, public ::testing::WithParamInterface<SStructureCase>
{
};

TEST_P(StructureTest, IncompleteSectionsEndTheFile)
{
    CTempDir::WriteFile(Ini(), GetParam().content);
    CProfileFile file(Base(), kHeader, true);
    if (GetParam().openFails) {
        // Open reads up to the header's closing line, so a damaged header shows up here and not at
        // the first section.
        EXPECT_FILE_ERROR(file.Open(), CFileException::EndOfFile);
        return;
    }
    file.Open();
    EXPECT_FILE_ERROR(file.EnterSection(kSection), CFileException::EndOfFile);
}

// A section counts only if its own name closes it. The name of another section in between ends the
// search, even when the right closing line follows, and reports the same error as a file that
// stops too early.
INSTANTIATE_TEST_SUITE_P(
    Files, StructureTest,
    ::testing::Values(
        SStructureCase{"Empty", "", true},
        SStructureCase{"NoHeader", "[Router Information]\nModel=x\n[Router Information]", true},
        SStructureCase{"HeaderNotClosed", "[Corvalink]\nFileFormatVersion = 4\n", true},
        SStructureCase{"HeaderHoldsAnotherSection", "[Corvalink]\n[Options]\n[Corvalink]", true},
        SStructureCase{"SectionMissing", "[Corvalink]\n[Corvalink]\n[Options]\n[Options]", false},
        SStructureCase{"SectionNotClosed", "[Corvalink]\n[Corvalink]\n[Router Information]\nM=1",
                       false},
        SStructureCase{"SectionHoldsAnotherSection",
                       "[Corvalink]\n[Corvalink]\n[Router Information]\n[Options]\n"
                       "[Router Information]",
                       false}),
    [](const auto& test) { return std::string(test.param.name); });

// The value is compared only for a valid text; the zeros in the other rows are fillers.
struct SNumberCase
{
    const char* text;
    bool valid;
    int value;
};

// Does without the folder of ProfileFileTest, since ParseUnsigned is static and works on the text
// alone.
class ParseUnsignedTest : public ::testing::TestWithParam<SNumberCase>
{
};

TEST_P(ParseUnsignedTest, AcceptsDigitsThatFitOnly)
{
    const SNumberCase& c = GetParam();
    if (c.valid)
        EXPECT_EQ(CProfileFile::ParseUnsigned(c.text), c.value);
    else
        EXPECT_FILE_ERROR(CProfileFile::ParseUnsigned(c.text), CFileException::Generic);
}

// The limit is the value, not the number of digits: INT_MAX with twelve leading zeros passes,
// while 2147483648, one more than INT_MAX, fails. 4294967296 is 2 to the power of 32, which would
// wrap to 0 in 32-bit arithmetic. Signs, blanks, letters, an empty text and bytes outside ASCII
// are refused.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ParseUnsignedTest,
    ::testing::Values(SNumberCase{"0", true, 0}, SNumberCase{"0010", true, 10},
                      SNumberCase{"2147483647", true, INT_MAX},
                      SNumberCase{"0000000000002147483647", true, INT_MAX},
                      SNumberCase{"2147483648", false, 0}, SNumberCase{"4294967296", false, 0},
                      SNumberCase{"99999999999999999999999999999", false, 0},
                      SNumberCase{"", false, 0}, SNumberCase{"-1", false, 0},
                      SNumberCase{"+1", false, 0}, SNumberCase{"1 2", false, 0},
                      SNumberCase{"1a", false, 0}, SNumberCase{"0x10", false, 0},
                      SNumberCase{"\xd9\xa3", false, 0}));

TEST_F(ProfileFileTest, GetIntConvertsTheTakenValue)
{
    CTempDir::WriteFile(Ini(), "[Corvalink]\nFileFormatVersion = 007\nModel = -3\n[Corvalink]");
    CProfileFile file(Base(), kHeader, true);
    file.Open();
    EXPECT_EQ(file.GetInt(IDS_KEY_FILE_FORMAT_VERSION), 7);
    // The line is taken before its text is converted, so a failed conversion uses it up as well
    // and the next call finds nothing.
    EXPECT_FILE_ERROR(file.GetInt(kKey), CFileException::Generic);
    EXPECT_FILE_ERROR(file.GetInt(kKey), CFileException::Generic) << "taken once already";
}

TEST_F(ProfileFileTest, OpenForReadingAMissingFileReportsFileNotFound)
{
    CProfileFile file(Base(), kHeader, true);
    EXPECT_FILE_ERROR(file.Open(), CFileException::FileNotFound);
    file.CloseRead(); // stays usable and destructible
}

TEST_F(ProfileFileTest, NamesWithoutTextRaiseResourceErrors)
{
    CTempDir::WriteFile(Ini(), FileWithModel("m"));
    {
        // The id has no text while this object lives. The block ends its life, so the second file
        // can open with the header's name restored.
        CStringTable::CScopedMissing missing(kHeader);
        CProfileFile file(Base(), kHeader, true);
        EXPECT_THROW(file.Open(), CResourceException);
    }
    CProfileFile file(Base(), kHeader, true);
    file.Open();
    // Created after Open has succeeded, so the error can come only from entering the section.
    CStringTable::CScopedMissing missing(kSection);
    EXPECT_THROW(file.EnterSection(kSection), CResourceException);
}

// Every state a replacement can leave behind, and what the next Open makes of it.
struct SRepairCase
{
    const char* name;
    // The files that exist beforehand; the three flags below say which exist after the repair.
    bool ini, old, tmp;
    const char* readModel; // nullptr: reading finds no file
    bool iniAfter, oldAfter, tmpAfter;
};

class RepairTest : public ProfileFileTest, public ::testing::WithParamInterface<SRepairCase>
{
protected:
    // Each file holds its own extension as Model, so the value read back tells which of the three
    // ended up as ".ini".
    void Lay(const SRepairCase& c)
    {
        if (c.ini)
            CTempDir::WriteFile(Ini(), FileWithModel("ini"));
        if (c.old)
            CTempDir::WriteFile(Old(), FileWithModel("old"));
        if (c.tmp)
            CTempDir::WriteFile(Tmp(), FileWithModel("tmp"));
    }
    void ExpectFiles(bool ini, bool old, bool tmp)
    {
        EXPECT_EQ(CTempDir::Exists(Ini()), ini) << "ini";
        EXPECT_EQ(CTempDir::Exists(Old()), old) << "old";
        EXPECT_EQ(CTempDir::Exists(Tmp()), tmp) << "tmp";
    }
};

TEST_P(RepairTest, OpenForReadingRepairsAndReads)
{
    const SRepairCase& c = GetParam();
    Lay(c);
    // Without a readable ".ini" the repair does not make one up, and reading reports a missing
    // file.
    if (c.readModel != nullptr) {
        EXPECT_EQ(ReadModel(), c.readModel);
    } else {
        EXPECT_FILE_ERROR(ReadModel(), CFileException::FileNotFound);
    }
    ExpectFiles(c.iniAfter, c.oldAfter, c.tmpAfter);
}

TEST_P(RepairTest, OpenForWritingRepairsAndTheCommitLeavesOnlyTheNewFile)
{
    const SRepairCase& c = GetParam();
    Lay(c);
    {
        CProfileFile file(Base(), kHeader, false);
        file.Open();
        // Writing repairs in the same way as reading and then creates its own ".tmp", so that file
        // is expected whatever the table says. In "AfterIniBecameOld" the former ".tmp" is now
        // ".ini", and a new one stands beside it.
        ExpectFiles(c.iniAfter, c.oldAfter, true);
        file.BeginSection(kSection);
        file.WriteString(kKey, "new");
        // The commit turns ".tmp" into ".ini". In "AllThree" there is an ".ini" to replace, and
        // ".old" goes with it; in "OldAlone" there is none, and ".old" stays.
        file.Close(true);
    }
    // A ".old" that the repair left alone goes with the next replacement of an ".ini".
    ExpectFiles(true, c.oldAfter && !c.iniAfter, false);
    EXPECT_EQ(ReadModel(), "new");
}

// Three files give eight states, all listed here, and the repair changes just two of them: ".old"
// with ".tmp" but no ".ini", and ".ini" with ".old" but no ".tmp". Everything else stays as found,
// including all three files together.
INSTANTIATE_TEST_SUITE_P(
    States, RepairTest,
    ::testing::Values(
        // Interrupted while writing ".tmp", and the file before it: nothing to do.
        SRepairCase{"WhileWritingTmp", true, false, true, "ini", true, false, true},
        // After ".ini" became ".old": ".tmp" is complete and becomes ".ini".
        SRepairCase{"AfterIniBecameOld", false, true, true, "tmp", true, false, false},
        // After ".tmp" became ".ini": only ".old" is left to remove.
        SRepairCase{"AfterTmpBecameIni", true, true, false, "ini", true, false, false},
        // During the very first write: no settings yet.
        SRepairCase{"DuringTheFirstWrite", false, false, true, nullptr, false, false, true},
        SRepairCase{"SettledFile", true, false, false, "ini", true, false, false},
        SRepairCase{"NoFiles", false, false, false, nullptr, false, false, false},
        SRepairCase{"OldAlone", false, true, false, nullptr, false, true, false},
        SRepairCase{"AllThree", true, true, true, "ini", true, true, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ProfileFileTest, AWritingObjectDestroyedWithoutCloseLeavesTheOldFile)
{
    CTempDir::WriteFile(Ini(), FileWithModel("old"));
    {
        CProfileFile file(Base(), kHeader, false);
        file.Open();
        file.BeginSection(kSection);
        file.WriteString(kKey, "new");
    }
    // Destruction alone leaves ".tmp" behind, unlike Close(false). Beside an ".ini" it does no
    // harm: reading ignores it, and the next writer replaces it.
    EXPECT_TRUE(CTempDir::Exists(Tmp()));
    EXPECT_EQ(CTempDir::ReadFile(Ini()), FileWithModel("old"));
    EXPECT_EQ(ReadModel(), "old");
}

TEST_F(ProfileFileTest, CloseWithoutCommitDropsTheNewFile)
{
    CTempDir::WriteFile(Ini(), FileWithModel("old"));
    CProfileFile file(Base(), kHeader, false);
    file.Open();
    file.BeginSection(kSection);
    file.WriteString(kKey, "new");
    // Gives up the new text and removes ".tmp", so the commit on the next line has nothing to put
    // in place and ".ini" stays as it was.
    file.Close(false);
    file.Close(true); // nothing left to commit
    EXPECT_FALSE(CTempDir::Exists(Tmp()));
    EXPECT_EQ(CTempDir::ReadFile(Ini()), FileWithModel("old"));
}

TEST_F(ProfileFileTest, WritesAfterCloseDoNothing)
{
    CProfileFile file(Base(), kHeader, false);
    file.Open();
    file.Close(true);
    file.WriteString(kKey, "late");
    file.BeginSection(kSection);
    // The file still has only its header: neither the late key nor the late section reached it.
    EXPECT_EQ(CTempDir::ReadFile(Ini()), "[Corvalink]\r\n[Corvalink]\r\n");
}

TEST_F(ProfileFileTest, AFileHeldByAnotherOpenerIsASharingViolation)
{
    CTempDir::WriteFile(Ini(), FileWithModel("ini"));
    CLockedFile reader;
    // This reader lets others read, yet that is not enough for CProfileFile, which reports a
    // sharing violation for the mere existence check as well as for reading.
    reader.Open(Ini(), CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
    EXPECT_FILE_ERROR(CProfileFile::FileExists(Ini()), CFileException::SharingViolation);
    EXPECT_FILE_ERROR(ReadModel(), CFileException::SharingViolation);
    reader.Close();
    // With the holder gone the same read succeeds, so the refusals above left nothing behind.
    EXPECT_EQ(ReadModel(), "ini");
}

TEST_F(ProfileFileTest, ATmpFileHeldByAnotherWriterIsNeitherEmptiedNorReplaced)
{
    CTempDir::WriteFile(Ini(), FileWithModel("ini"));
    CTempDir::WriteFile(Tmp(), FileWithModel("busy"));
    CLockedFile writer;
    // Append access keeps the text already in the file, so the test can tell afterwards whether it
    // was touched.
    writer.Open(Tmp(), CLockedFile::EAccess::Append, CLockedFile::EShare::None);
    CProfileFile file(Base(), kHeader, false);
    EXPECT_FILE_ERROR(file.Open(), CFileException::SharingViolation);
    // Open must hold ".tmp" before it empties it; in the opposite order the other writer's text
    // would be lost although Open fails.
    EXPECT_EQ(CTempDir::ReadFile(Tmp()), FileWithModel("busy"));
    EXPECT_EQ(CTempDir::ReadFile(Ini()), FileWithModel("ini"));
}

TEST_F(ProfileFileTest, FileExistsReportsCauses)
{
    // A missing file is an ordinary answer and not an error, in contrast to the cases further
    // down.
    EXPECT_FALSE(CProfileFile::FileExists(Ini()));
    CTempDir::WriteFile(Ini(), "x");
    EXPECT_TRUE(CProfileFile::FileExists(Ini()));
    // A path that goes through a file is a bad path, a folder is not a file to open.
    EXPECT_FILE_ERROR(CProfileFile::FileExists(Ini() + "/x.ini"), CFileException::BadPath);
    // Something exists under this name, but the result is an error of its own kind and not a plain
    // false.
    EXPECT_FILE_ERROR(CProfileFile::FileExists(dir.Path()), CFileException::NotRegularFile);
    // A missing folder on the way counts like a missing file, whereas a file in the place of a
    // folder is an error.
    EXPECT_FALSE(CProfileFile::FileExists(dir.File("missing/x.ini")));
}

TEST_F(ProfileFileTest, AFileLargerThanTheLimitIsRefusedBeforeItIsRead)
{
    // One line slightly longer than kMaxLineLength is enough to make Open refuse the file.
    const std::string longLine(CLockedFile::kMaxLineLength + 10, 'x');
    CTempDir::WriteFile(Ini(), "[Corvalink]\n" + longLine + "\n[Corvalink]");
    CProfileFile file(Base(), kHeader, true);
    EXPECT_FILE_ERROR(file.Open(), CFileException::TooLarge);
    // Exactly the limit is still read.
    const std::string header = "[Corvalink]\n[Corvalink]\n";
    // The header takes 24 bytes, two lines of 12, and line ends fill the rest, so the file has
    // exactly kMaxFileSize bytes.
    CTempDir::WriteFile(Ini(),
                        header + std::string(CProfileFile::kMaxFileSize - header.size(), '\n'));
    CProfileFile atLimit(Base(), kHeader, true);
    // Needs no assertion, as an exception from Open would fail the test.
    atLimit.Open();
}

TEST_F(ProfileFileTest, ManyLinesBeforeTheHeaderAreReadThrough)
{
    std::string content;
    // Some 600 KB, below the size limit.
    for (int i = 0; i < 20000; ++i)
        content += "filler line " + std::to_string(i) + " = something\r\n";
    // The filler looks like key lines but stands before the header, so Open has to pass over all
    // 20000 of them before it finds its start.
    CTempDir::WriteFile(Ini(), content + FileWithModel("deep"));
    EXPECT_EQ(ReadModel(), "deep");
}

TEST_F(ProfileFileTest, ALinkLeftAsTmpIsRemovedAndNeverWrittenThrough)
{
    const std::string elsewhere = dir.File("elsewhere");
    CTempDir::WriteFile(elsewhere, "not the settings");
    // The name ".tmp" now leads to another file; a writer that simply opened it would overwrite
    // that file's content.
    ASSERT_EQ(symlink(elsewhere.c_str(), Tmp().c_str()), 0);
    WriteModel("new");
    EXPECT_EQ(CTempDir::ReadFile(elsewhere), "not the settings");
    struct stat info
    {
    };
    // Uses lstat because stat would follow a link and report on its target, hiding the very case
    // that this test rules out.
    ASSERT_EQ(lstat(Ini().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(ReadModel(), "new");
    EXPECT_FALSE(CTempDir::Exists(Tmp()));
}

} // namespace
