// The save file's MS-NRBF reader and writer: byte-exact fixtures, the other record forms a
// conforming writer may produce, round trips, and a table of damaged streams.
#include "game/NrbfReader.h"
#include "game/NrbfWriter.h"
#include "tests/game/NrbfBytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cmath>
#include <limits>

using namespace nrbftest;

namespace {

// Adds the characters alone, with no length prefix. The last hex byte before each call in
// goldenDefault is therefore the length: 3A is 58, the size of the library name, and 11 is 17, the
// size of "SaveDataContainer".
Bytes ascii(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The default container (no inventory) as the usual writer lays it down, written out record by
// record with every length byte by hand.
Bytes goldenDefault() {
  // Only hex, ascii and cat are used here, never lps, i32 or the record builders, so a mistake in
  // those cannot hide in the expected bytes. Numbers are low byte first: 05000000 is 5, and
  // 6666E63F is 0x3FE66666, the float nearest 1.8. Anyone who changes a name must change the
  // length byte in front of it as well.
  return cat({
      hex("00 01000000 FFFFFFFF 01000000 00000000"),  // header: root 1, header id -1, version 1.0
      hex("0C 02000000 3A"), ascii("Zov, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null"),
      // SaveDataContainer, id 1: two class members, library 2, then two references.
      hex("05 01000000 11"), ascii("SaveDataContainer"), hex("02000000"),
      hex("11"), ascii("playerInformation"), hex("08"), ascii("progress"),
      hex("04 04"), hex("11"), ascii("PlayerInformation"), hex("02000000"), hex("0C"), ascii("GameProgress"), hex("02000000"),
      hex("02000000"), hex("09 03000000"), hex("09 04000000"),
      // PlayerInformation, id 3: Single, Boolean, Single, class Inventory; 1.8, true, 0.45, null.
      hex("05 03000000 11"), ascii("PlayerInformation"), hex("04000000"),
      hex("0C"), ascii("playerHeight"), hex("08"), ascii("snapTurn"), hex("0D"), ascii("rotationSpeed"), hex("09"), ascii("inventory"),
      hex("00 00 00 04"), hex("0B 01 0B"), hex("09"), ascii("Inventory"), hex("02000000"), hex("02000000"),
      hex("6666E63F 01 6666E63E 0A"),
      // GameProgress, id 4: Int32, Int32; 0, 5.
      hex("05 04000000 0C"), ascii("GameProgress"), hex("02000000"), hex("05"), ascii("level"), hex("0A"), ascii("levelCount"),
      hex("00 00 08 08 02000000"), hex("00000000 05000000"),
      hex("0B"),  // message end
  });
}

// Taken from the game's own constant, so streams built with it follow a change of the library
// name. goldenDefault spells the name out and would then fail, which keeps such a change from
// passing unnoticed.
const std::string kLib(kSaveLibraryName);

// Builds the whole expected save from the record builders. Object ids are fixed at 1 for the
// container, 3 for the player information, 4 for progress and 5 for the inventory; 2 is left for
// the library. Another lib changes the library id in each record but does not renumber the
// objects, so it must not matter to the values read.
Bytes canonical(bool withInventory, int32_t lib = 2, std::string_view libName = kSaveLibraryName) {
  // The reference to 5 points forward past the progress record, so a reader can only resolve it
  // after more records have been parsed. Without an inventory the member is a null record and the
  // empty Bytes adds nothing before the message end.
  return cat({kHeader(), library(lib, libName), containerRecord(1, ref(3), ref(4), lib),
              infoRecord(3, 1.8f, true, 0.45f, withInventory ? ref(5) : null(), lib), progressRecord(4, 0, 5, lib),
              withInventory ? inventoryRecord(5, 12, -1, 40, lib) : Bytes{}, end()});
}

// The in-memory counterpart of canonical with the same flag. The inventory numbers 12, -1 and 40
// appear in both and have to change together, or the comparisons between streams and values fail.
SaveDataContainer container(bool withInventory) {
  SaveDataContainer c = SaveDataContainer::withDefaults();
  // Writes through the pointer that withDefaults() must have filled in; the inventory is the one
  // sub-record the defaults leave null.
  if (withInventory) c.playerInformation->inventory = std::make_shared<Inventory>(Inventory{12, -1, 40});
  return c;
}

// Text for failure messages only; equality is decided by sameValues. container(true) gives
// "info{1.800000,1,0.450000,inv{12,-1,40}} progress{0,5}". std::to_string keeps six decimals, so a
// value such as 1e-30 prints as 0.000000 and two unequal containers can look alike here. Each
// pointer is tested first, because a failed comparison may involve null sub-records.
std::string describe(const SaveDataContainer& c) {
  std::string s;
  if (const auto* p = c.playerInformation.get()) {
    s += "info{" + std::to_string(p->playerHeight) + "," + std::to_string(p->snapTurn) + "," + std::to_string(p->rotationSpeed);
    // A null inventory is left out of the text instead of being named, so the absence of "inv{" is
    // what tells the two apart.
    if (const auto* i = p->inventory.get())
      s += ",inv{" + std::to_string(i->secondaryID) + "," + std::to_string(i->primary1ID) + "," + std::to_string(i->primary2ID) + "}";
    s += "}";
  } else {
    s += "info null";
  }
  if (const auto* g = c.progress.get())
    s += " progress{" + std::to_string(g->level) + "," + std::to_string(g->levelCount) + "}";
  else
    s += " progress null";
  return s;
}

}  // namespace

TEST(NrbfWriter, DefaultContainerMatchesTheUsualWriterByteForByte) {
  EXPECT_EQ(NrbfWriter::write(SaveDataContainer::withDefaults()), goldenDefault());
  EXPECT_EQ(canonical(false), goldenDefault()) << "the test's record builders agree with the literal bytes";
}

// Pins the order in which ids are handed out: both direct members of the container get theirs (3
// and 4) before the inventory nested in the first of them gets 5, and the records follow in that
// order.
TEST(NrbfWriter, InventoryFollowsProgressWithTheNextId) {
  EXPECT_EQ(NrbfWriter::write(container(true)), canonical(true));
}

// A null member is the single byte 0A in place of a reference. The ids after it close up, so a
// reader or test must not assume that progress is object 4.
TEST(NrbfWriter, NullRecordsAreNullObjectsAndTakeNoId) {
  SaveDataContainer c = SaveDataContainer::withDefaults();
  c.playerInformation.reset();
  // progress takes id 3 because the null playerInformation was given none.
  EXPECT_EQ(NrbfWriter::write(c), cat({kHeader(), library(2, kLib), containerRecord(1, null(), ref(3)), progressRecord(3, 0, 5), end()}));
  // A default-constructed container holds two null pointers, unlike withDefaults(). The stream
  // still needs the library record, because the container's own class record names library 2.
  SaveDataContainer none;
  EXPECT_EQ(NrbfWriter::write(none), cat({kHeader(), library(2, kLib), containerRecord(1, null(), null()), end()}));
}

// Reads the canonical stream and writes the result again. The second step would catch a value that
// the reader changes in a way sameValues does not see.
TEST(NrbfReader, ReadsTheUsualWritersStreams) {
  for (bool inv : {false, true}) {
    SaveDataContainer c;
    std::string error;
    // ASSERT rather than EXPECT: after a refused stream the remaining checks would only compare an
    // unfilled container.
    ASSERT_TRUE(NrbfReader::read(canonical(inv), c, error)) << error;
    EXPECT_TRUE(sameValues(c, container(inv))) << describe(c);
    EXPECT_EQ(NrbfWriter::write(c), canonical(inv));
  }
}

// Streams a conforming writer may produce for the same graph. Each must read as `expected`
// and write back as the usual writer's bytes.
TEST(NrbfReader, AcceptsOtherConformingForms) {
  // The building blocks below share one numbering: the container refers to 3 and 4, and object 3
  // refers to 5. A replacement record has to keep the id of the record it stands in for, or the
  // references in the other pieces no longer resolve.
  const Bytes L = library(2, kLib);
  const Bytes inv5 = inventoryRecord(5, 12, -1, 40);
  const Bytes info3 = infoRecord(3, 1.8f, true, 0.45f, ref(5));
  const Bytes prog4 = progressRecord(4, 0, 5);

  // A class with no type information: every value is a record of its own.
  const Bytes untypedInfo = cat({hex("03"), classInfo(3, "PlayerInformation", {"playerHeight", "snapTurn", "rotationSpeed", "inventory"}),
                                 i32(2), hex("08 0B"), f32(1.8f), hex("08 01 01"), hex("08 0B"), f32(0.45f), ref(5)});
  // In "08 08" the first byte is the record kind for a typed primitive and the second is the
  // primitive type, Int32; the four value bytes follow. The Single members above use "08 0B" in
  // the same way, and "08 01 01" is a Boolean holding true.
  const Bytes untypedProg = cat({hex("03"), classInfo(4, "GameProgress", {"level", "levelCount"}), i32(2), hex("08 08"), i32(0), hex("08 08"), i32(5)});
  // System-class form (no library id) for GameProgress.
  const Bytes systemProg = cat({hex("04"), classInfo(4, "GameProgress", {"level", "levelCount"}), hex("00 00 08 08"), i32(0), i32(5)});
  // Container with one more member the save records do not know: a second PlayerInformation
  // whose record reuses the metadata of object 3.
  const Bytes containerWithBackup =
      cat({hex("05"), classInfo(1, "SaveDataContainer", {"playerInformation", "progress", "backup"}), hex("04 04 04"),
           classType("PlayerInformation", 2), classType("GameProgress", 2), classType("PlayerInformation", 2), i32(2), ref(3), ref(4), ref(6)});
  // Record kind 01 gives the new object id 6, then the id of the object whose metadata it borrows,
  // then bare values in the member order of object 3: 1.5, false, 0.9 and a null inventory. It has
  // to come after object 3 in the stream. None of these values may turn up in the result, since
  // only the unknown "backup" member refers to it.
  const Bytes reused6 = cat({hex("01"), i32(6), i32(3), f32(1.5f), hex("00"), f32(0.9f), null()});
  // Extra members of other kinds: a string, a double, a decimal, a multi-byte char.
  const Bytes containerWithExtras =
      cat({hex("05"), classInfo(1, "SaveDataContainer", {"note", "playerInformation", "ratio", "price", "glyph", "progress"}),
           hex("01 04 00 00 00 04"), classType("PlayerInformation", 2), hex("06 05 03"), classType("GameProgress", 2), i32(2),
           hex("06"), i32(7), lps("hello"), ref(3), hex("000000000000F03F"), lps("12.50"), hex("E282AC"), ref(4)});
  // The prefix is on the container's name and on the declared member types, while the records for
  // objects 3 and 4 keep their bare names. The case therefore also requires a prefixed declared
  // type to match an object with an unprefixed class name.
  const Bytes prefixed = cat({hex("05"), classInfo(1, "Zov.Game.SaveDataContainer", {"playerInformation", "progress"}), hex("04 04"),
                              classType("Zov.Game.PlayerInformation", 2), classType("Zov.Game.GameProgress", 2), i32(2), ref(3), ref(4)});
  // The type codes, the extra type details and the values all follow the declared member order, so
  // all three are reversed here. A reader that took values by position instead of by name would
  // put the rotation speed into the wrong field.
  const Bytes reorderedInfo =
      cat({hex("05"), classInfo(3, "PlayerInformation", {"inventory", "rotationSpeed", "snapTurn", "playerHeight"}), hex("04 00 00 00"),
           classType("Inventory", 2), hex("0B 01 0B"), i32(2), ref(5), f32(0.45f), hex("01"), f32(1.8f)});
  // Puts the Inventory class into library 9, which info3lib9 defines; the stream must place this
  // record after that one.
  const Bytes inv5lib9 = inventoryRecord(5, 12, -1, 40, 9);
  // The member type names library 9 before any record defines it. The library record then sits
  // between the member values, directly before the reference it is needed for, so the reader must
  // accept a library record there without counting it as the inventory value.
  const Bytes info3lib9 = cat({hex("05"), classInfo(3, "PlayerInformation", {"playerHeight", "snapTurn", "rotationSpeed", "inventory"}),
                               hex("00 00 00 04 0B 01 0B"), classType("Inventory", 9), i32(2), f32(1.8f), hex("01"), f32(0.45f),
                               library(9, "Other.Library"), ref(5)});

  struct Case {
    const char* name;
    Bytes stream;
    SaveDataContainer expected;
  };
  // Both pointers stay null. This is the expected result for the null runs of 2, where one record
  // supplies both members; the second value passed to containerRecord is then empty.
  SaveDataContainer bothNull;
  // Equal to container(true), for the stream whose snapTurn byte is 02. A nonzero byte has to read
  // as true, and since the written bytes are compared as well, it has to go back out as 01.
  SaveDataContainer truthy = container(true);
  // Lengths chosen by the size of their prefix, which holds 7 bits per byte: up to 127 takes one
  // byte, up to 16383 two, up to 2097151 three. 300 becomes AC 02 and 70000 becomes F0 A2 04.
  const std::string longName(300, 'n'), veryLongName(70000, 'v');
  const Case cases[] = {
      {"another library name", canonical(true, 2, "Some.Other, Version=3.1.0.0"), container(true)},
      {"library id other than 2", canonical(true, 17), container(true)},
      {"library name with a two-byte length", canonical(true, 2, longName), container(true)},
      {"library name with a three-byte length", canonical(true, 2, veryLongName), container(true)},
      {"empty library name", canonical(false, 2, ""), container(false)},
      {"class records without member types", cat({kHeader(), L, containerRecord(1, ref(3), ref(4)), untypedInfo, untypedProg, inv5, end()}), container(true)},
      {"system-class record", cat({kHeader(), L, containerRecord(1, ref(3), ref(4)), info3, systemProg, inv5, end()}), container(true)},
      {"record reusing earlier metadata", cat({kHeader(), L, containerWithBackup, info3, prog4, reused6, inv5, end()}), container(true)},
      {"inline records instead of references", cat({kHeader(), L, containerRecord(1, infoRecord(3, 1.8f, true, 0.45f, inv5), prog4), end()}), container(true)},
      {"null run of 2 (ObjectNullMultiple256)", cat({kHeader(), L, containerRecord(1, hex("0D 02"), Bytes{}), end()}), bothNull},
      {"null run of 2 (ObjectNullMultiple)", cat({kHeader(), L, containerRecord(1, cat({hex("0E"), i32(2)}), Bytes{}), end()}), bothNull},
      {"namespace-prefixed class names", cat({kHeader(), L, prefixed, info3, prog4, inv5, end()}), container(true)},
      {"members in another order", cat({kHeader(), L, containerRecord(1, ref(3), ref(4)), reorderedInfo, prog4, inv5, end()}), container(true)},
      {"objects before the root (backward references)", cat({kHeader(), L, prog4, inv5, info3, containerRecord(1, ref(3), ref(4)), end()}), container(true)},
      {"library record just before its first use", cat({kHeader(), L, containerRecord(1, ref(3), ref(4)), info3lib9, prog4, inv5lib9, end()}), container(true)},
      {"extra members of other kinds", cat({kHeader(), L, containerWithExtras, info3, prog4, inv5, end()}), container(true)},
      {"boolean byte other than 1", cat({kHeader(), L, containerRecord(1, ref(3), ref(4)),
                                         cat({hex("05"), classInfo(3, "PlayerInformation", {"playerHeight", "snapTurn", "rotationSpeed", "inventory"}),
                                              hex("00 00 00 04 0B 01 0B"), classType("Inventory", 2), i32(2), f32(1.8f), hex("02"), f32(0.45f), ref(5)}),
                                         prog4, inv5, end()}), truthy},
  };
  for (const Case& c : cases) {
    SaveDataContainer got;
    std::string error;
    // A refused stream ends the whole test here, so later rows are not run until this one reads.
    ASSERT_TRUE(NrbfReader::read(c.stream, got, error)) << c.name << ": " << error;
    EXPECT_TRUE(sameValues(got, c.expected)) << c.name << ": " << describe(got);
    // Compared with what the writer makes of the expected values, not with the input stream.
    // Library names and ids, prefixes, member order and unknown members of the input are all meant
    // to disappear in favour of the writer's one form.
    EXPECT_EQ(NrbfWriter::write(got), NrbfWriter::write(c.expected)) << c.name;
  }
}

// Object 3 supplies the metadata but hangs only on the unknown member "old"; playerInformation
// refers to object 6. The two differ in every member, so a reader that borrowed the values of
// object 3 along with its layout would show 1.8, true and a null inventory here.
TEST(NrbfReader, ReusedMetadataCarriesItsOwnValues) {
  // The object written with ClassWithId is the container's playerInformation here.
  const Bytes stream = cat({kHeader(), library(2, kLib),
                            cat({hex("05"), classInfo(1, "SaveDataContainer", {"playerInformation", "progress", "old"}), hex("04 04 04"),
                                 classType("PlayerInformation", 2), classType("GameProgress", 2), classType("PlayerInformation", 2), i32(2),
                                 ref(6), ref(4), ref(3)}),
                            infoRecord(3, 1.8f, true, 0.45f, null()), progressRecord(4, 2, 5),
                            cat({hex("01"), i32(6), i32(3), f32(1.62f), hex("00"), f32(0.9f), ref(5)}), inventoryRecord(5, 3, 4, 5), end()});
  SaveDataContainer c;
  std::string error;
  ASSERT_TRUE(NrbfReader::read(stream, c, error)) << error;
  EXPECT_FLOAT_EQ(c.playerInformation->playerHeight, 1.62f);
  EXPECT_FALSE(c.playerInformation->snapTurn);
  // Must stop the test on null, because the next line dereferences the inventory.
  ASSERT_NE(c.playerInformation->inventory, nullptr);
  EXPECT_EQ(c.playerInformation->inventory->primary2ID, 5);
  EXPECT_EQ(c.progress->level, 2);
}

// Each row goes container, bytes, container, bytes. Comparing both the values and the two byte
// streams catches a reader that loses something as well as a writer whose output depends on more
// than the values.
TEST(NrbfRoundTrip, WriteThenReadGivesTheSameValuesAndBytes) {
  std::vector<SaveDataContainer> table;
  table.push_back(SaveDataContainer::withDefaults());
  table.push_back(container(true));
  // The row with both sub-records null, which is why the loop tests playerInformation before it
  // looks inside.
  table.push_back(SaveDataContainer{});
  {
    SaveDataContainer c = SaveDataContainer::withDefaults();
    c.progress.reset();
    table.push_back(c);
  }
  {
    // Each block starts from its own withDefaults(). Copying a container shares its sub-records,
    // so editing through a copy of an earlier row would change that row too. The values here are
    // the limits of each type, so a conversion that rounds, clamps or mishandles the sign shows
    // up.
    SaveDataContainer c = SaveDataContainer::withDefaults();
    *c.playerInformation = PlayerInformation{std::numeric_limits<float>::denorm_min(), false, -std::numeric_limits<float>::max(),
                                             std::make_shared<Inventory>(Inventory{INT_MIN, INT_MAX, 0})};
    *c.progress = GameProgress{INT_MAX, INT_MIN};
    table.push_back(c);
  }
  {
    SaveDataContainer c = SaveDataContainer::withDefaults();
    // Negative zero compares equal to zero with ==, so only its sign bit tells them apart.
    c.playerInformation->playerHeight = -0.0f;
    c.playerInformation->rotationSpeed = 1e-30f;
    table.push_back(c);
  }
  for (const SaveDataContainer& c : table) {
    const Bytes bytes = NrbfWriter::write(c);
    SaveDataContainer back;
    std::string error;
    ASSERT_TRUE(NrbfReader::read(bytes, back, error)) << describe(c) << ": " << error;
    EXPECT_TRUE(sameValues(back, c)) << describe(back);
    EXPECT_EQ(NrbfWriter::write(back), bytes);
    if (c.playerInformation) {
      // If the writer dropped the sign of -0.0, both streams would hold plain zero and still match
      // each other. Checking the sign bit against the original container closes that gap.
      EXPECT_EQ(std::signbit(back.playerInformation->playerHeight), std::signbit(c.playerInformation->playerHeight));
    }
  }
}

TEST(NrbfRoundTrip, SharedSubRecordsAreWrittenOnceAsTheContainerHoldsThem) {
  // A shallow copy shares the sub-records; both write the same stream.
  SaveDataContainer a = container(true);
  // The copy constructor copies the pointers and not the records behind them, as the next check
  // confirms. Code that edits a sub-record through b also changes a.
  SaveDataContainer b(a);
  EXPECT_EQ(b.playerInformation.get(), a.playerInformation.get());
  EXPECT_EQ(NrbfWriter::write(a), NrbfWriter::write(b));
}

// Every prefix of a valid stream is an error (this covers a cut at every record boundary).
TEST(NrbfReader, EveryTruncationIsAnError) {
  const Bytes full = canonical(true);
  // n stops one short of the full size, since the uncut stream is valid; n = 0 is the empty
  // stream.
  for (size_t n = 0; n < full.size(); ++n) {
    // Starts without an inventory while the stream carries one. If the reader stored its partial
    // result before reaching the error, the comparison at the end of the loop could notice the
    // difference.
    SaveDataContainer c = container(false);
    std::string error;
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(NrbfReader::read(cut, c, error)) << "cut at " << n;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_TRUE(sameValues(c, container(false))) << "a failed read leaves the output alone";
  }
}

TEST(NrbfReader, DamagedStreamsEndWithAClearError) {
  const Bytes L = library(2, kLib);
  const Bytes H = kHeader();
  const Bytes info3 = infoRecord(3, 1.8f, true, 0.45f, null());
  const Bytes prog4 = progressRecord(4, 0, 5);
  const Bytes good = canonical(false);
  // These helpers swap one record in an otherwise valid stream, so the damage under test is the
  // only thing wrong with it. The replacement must define object 1 for withContainer and object 3
  // for withInfo.
  auto withContainer = [&](const Bytes& root) { return cat({H, L, root, info3, prog4, end()}); };
  auto withInfo = [&](const Bytes& info) { return cat({H, L, containerRecord(1, ref(3), ref(4)), info, prog4, end()}); };
  // Separates the three parts that follow the member names: the type code of each member, the
  // details for those codes that need any, and the values after the library id. Rows that must
  // fail on the types can pass a dummy value byte, because parsing never gets that far.
  auto infoTyped = [&](const char* types, const Bytes& typeInfo, const Bytes& values) {
    return cat({hex("05"), classInfo(3, "PlayerInformation", {"playerHeight", "snapTurn", "rotationSpeed", "inventory"}), hex(types),
                typeInfo, i32(2), values});
  };
  // An unknown class with one Object member, nested n deep inline.
  std::function<Bytes(int, int32_t)> nested = [&](int n, int32_t id) -> Bytes {
    // Type code 02 needs no further type details, so the library id follows directly. Each level
    // takes the next id to avoid the duplicate-id error: nested(80, 10) makes 81 records with ids
    // 10 to 90, the last one holding a null.
    Bytes head = cat({hex("05"), classInfo(id, "Box", {"next"}), hex("02"), i32(2)});
    return cat({head, n == 0 ? null() : nested(n - 1, id + 1)});
  };
  // A class with 4096 Object members, then records reusing it, each all nulls in 5 bytes.
  Bytes manyValues = cat({hex("03"), i32(100), lps("Wide"), i32(4096)});
  // The names have to differ, m0 to m4095, or the stream would fail for declaring a member twice
  // before it reached the limit under test.
  for (int i = 0; i < 4096; ++i) manyValues = cat({manyValues, lps("m" + std::to_string(i))});
  manyValues = cat({manyValues, i32(2), hex("0E"), i32(4096)});
  // Each record takes 14 bytes (kind, own id, metadata id, run kind, run length) yet stands for
  // 4096 values. With the first object that makes 81 * 4096 = 331776 values, so a limit on stream
  // size alone would not bound the work; the reader has to count the values in total.
  for (int i = 0; i < 80; ++i) manyValues = cat({manyValues, hex("01"), i32(101 + i), i32(100), hex("0E"), i32(4096)});

  // A container whose first member is a Char, up to that member's value.
  const Bytes charContainer = cat({hex("05"), classInfo(1, "SaveDataContainer", {"c", "playerInformation", "progress"}), hex("00 04 04 03"),
                                   classType("PlayerInformation", 2), classType("GameProgress", 2), i32(2)});

  struct Case {
    const char* name;
    Bytes stream;
    const char* expect;  // part of the error text
  };
  // Close neighbours test different rules. The length FFFFFFFF07 is 2147483647, still within 31
  // bits, so it must fail for exceeding the stream; FFFFFFFF0F is 4294967295 and fails for its
  // range. The message ends with decimal kinds, so byte 13 appears as 19 and 63 as 99. For chars,
  // lead byte C3 calls for one more byte and F0 for three, which gives the counts in the last two
  // rows.
  const Case cases[] = {
      {"empty", {}, "empty stream"},
      {"not a stream", hex("05 01000000"), "not a serialisation stream"},
      {"version 2.0", cat({hex("00 01000000 FFFFFFFF 02000000 00000000"), L, end()}), "unsupported stream version 2.0"},
      {"root id 0", cat({hex("00 00000000 FFFFFFFF 01000000 00000000"), L, end()}), "root object id is 0"},
      {"library name longer than the stream", cat({H, hex("0C 02000000 FFFFFFFF07"), end()}), "exceeds the"},
      {"length prefix beyond 31 bits", cat({H, hex("0C 02000000 FFFFFFFF0F"), end()}), "out of range"},
      {"six-byte length prefix", cat({H, hex("0C 02000000 FFFFFFFFFF01"), end()}), "out of range"},
      {"huge member count", cat({H, L, hex("05 01000000"), lps("SaveDataContainer"), i32(0x7FFFFFFF), end()}), "member count 2147483647"},
      {"negative member count", cat({H, L, hex("05 01000000"), lps("SaveDataContainer"), i32(-1), end()}), "member count -1"},
      {"unknown record kind between objects", cat({H, L, hex("13"), end()}), "unknown (19)"},
      {"array record", cat({H, L, hex("07 01000000 00 01000000 01000000 08"), end()}), "BinaryArray (7)"},
      {"method call record", cat({H, L, hex("15"), end()}), "MethodCall (21)"},
      {"second header", cat({H, L, H, end()}), "SerializationHeader (0)"},
      {"unknown record as a member value", withContainer(containerRecord(1, hex("63"), ref(4))), "unknown (99)"},
      {"message end inside a record", cat({H, L, containerRecord(1, end(), Bytes{})}), "MessageEnd (11) as the value"},
      {"unknown member type", withContainer(cat({hex("05"), classInfo(1, "SaveDataContainer", {"playerInformation", "progress"}), hex("04 09"),
                                                 classType("PlayerInformation", 2), i32(2), ref(3), ref(4)})), "unknown member type 9"},
      {"invalid primitive type", withInfo(infoTyped("00 00 00 04", cat({hex("0B 04 0B"), classType("Inventory", 2)}), hex("00"))), "invalid primitive type 4"},
      {"string as a primitive type", withInfo(infoTyped("00 00 00 04", cat({hex("0B 12 0B"), classType("Inventory", 2)}), hex("00"))), "invalid primitive type 18"},
      {"playerHeight declared Int32", withInfo(infoTyped("00 00 00 04", cat({hex("08 01 0B"), classType("Inventory", 2)}),
                                                         cat({i32(2), hex("01"), f32(0.45f), null()}))), "PlayerInformation.playerHeight has the wrong member type"},
      {"snapTurn declared Single", withInfo(infoTyped("00 00 00 04", cat({hex("0B 0B 0B"), classType("Inventory", 2)}),
                                                      cat({f32(1.8f), f32(1), f32(0.45f), null()}))), "PlayerInformation.snapTurn has the wrong member type"},
      {"inventory declared Int32", withInfo(infoTyped("00 00 00 00", hex("0B 01 0B 08"), cat({f32(1.8f), hex("01"), f32(0.45f), i32(5)}))),
       "PlayerInformation.inventory has the wrong member type"},
      {"inventory declared a string", withInfo(infoTyped("00 00 00 01", hex("0B 01 0B"), cat({f32(1.8f), hex("01"), f32(0.45f), null()}))),
       "PlayerInformation.inventory has the wrong member type"},
      {"progress declared as another class", withContainer(cat({hex("05"), classInfo(1, "SaveDataContainer", {"playerInformation", "progress"}),
                                                                hex("04 04"), classType("PlayerInformation", 2), classType("Inventory", 2), i32(2), ref(3), ref(4)})),
       "SaveDataContainer.progress has the wrong member type"},
      {"progress refers to a PlayerInformation", withContainer(containerRecord(1, ref(3), ref(3))), "refers to a \"PlayerInformation\", not a GameProgress"},
      {"playerInformation refers to a string", cat({H, L, containerRecord(1, cat({hex("06"), i32(3), lps("x")}), ref(4)), prog4, end()}),
       "refers to a string, not a PlayerInformation"},
      {"primitive where an object belongs", withContainer(containerRecord(1, cat({hex("08 08"), i32(1)}), ref(4))), "primitive value where an object belongs"},
      {"untyped primitive of the wrong type", cat({H, L, containerRecord(1, ref(3), ref(4)), info3,
                                                   cat({hex("03"), classInfo(4, "GameProgress", {"level", "levelCount"}), i32(2), hex("08 09"),
                                                        hex("0000000000000000"), hex("08 08"), i32(5)}), end()}),
       "GameProgress.level has the wrong member type"},
      {"missing member", cat({H, L, containerRecord(1, ref(3), ref(4)), info3,
                              cat({hex("05"), classInfo(4, "GameProgress", {"level"}), hex("00 08"), i32(2), i32(0)}), end()}),
       "GameProgress has no member \"levelCount\""},
      {"missing reference member", withContainer(cat({hex("05"), classInfo(1, "SaveDataContainer", {"playerInformation"}), hex("04"),
                                                      classType("PlayerInformation", 2), i32(2), ref(3)})),
       "SaveDataContainer has no member \"progress\""},
      {"container refers to itself", withContainer(containerRecord(1, ref(1), ref(4))), "reference cycle"},
      {"inventory refers to its own PlayerInformation", withInfo(infoRecord(3, 1.8f, true, 0.45f, ref(3))), "reference cycle"},
      {"reference to a missing object", withInfo(infoRecord(3, 1.8f, true, 0.45f, ref(7))), "object 7, which is missing"},
      {"unused reference to a missing object", cat({H, L, containerRecord(1, ref(3), ref(4)), info3, prog4,
                                                    cat({hex("05"), classInfo(9, "Box", {"next"}), hex("02"), i32(2), ref(77)}), end()}),
       "object 77, which is missing"},
      {"reference to object id 0", withContainer(containerRecord(1, ref(0), ref(4))), "object id 0"},
      {"trailing garbage", cat({good, hex("00")}), "1 trailing bytes after the message end"},
      {"much trailing garbage", cat({good, good}), "trailing bytes"},
      {"no message end", Bytes(good.begin(), good.end() - 1), "without a message end"},
      {"root is a GameProgress", cat({hex("00 04000000 FFFFFFFF 01000000 00000000"), L, containerRecord(1, ref(3), ref(4)), info3, prog4, end()}),
       "root object is a \"GameProgress\", not a SaveDataContainer"},
      {"root is a string", cat({H, hex("06 01000000"), lps("hello"), end()}), "root object is a string"},
      {"root object missing", cat({hex("00 09000000 FFFFFFFF 01000000 00000000"), L, containerRecord(1, ref(3), ref(4)), info3, prog4, end()}),
       "object 9, which is missing"},
      {"object id defined twice", cat({H, L, containerRecord(1, ref(3), ref(4)), info3, progressRecord(3, 0, 5), end()}), "object id 3 defined twice"},
      {"object id 0", cat({H, L, containerRecord(1, ref(3), ref(4)), info3, progressRecord(0, 0, 5), end()}), "object id 0 is invalid"},
      {"library defined twice", cat({H, L, L, end()}), "library id 2 defined twice"},
      {"metadata of an unknown object", cat({H, L, containerRecord(1, ref(3), ref(4)), info3, hex("01 04000000 09000000"), end()}), "reuses the metadata of object 9"},
      {"metadata of a string", cat({H, L, hex("06 07000000 01"), ascii("s"), hex("01 08000000 07000000"), end()}), "reuses the metadata of object 7"},
      {"undefined library", cat({H, containerRecord(1, ref(3), ref(4), 7), end()}), "library id 7, which is not defined before it"},
      {"member type library never defined", cat({H, L,
                                                 cat({hex("05"), classInfo(1, "SaveDataContainer", {"playerInformation", "progress"}), hex("04 04"),
                                                      classType("PlayerInformation", 9), classType("GameProgress", 2), i32(2), ref(3), ref(4)}),
                                                 info3, prog4, end()}),
       "library id 9, which is never defined"},
      {"height is not a number", withInfo(infoRecord(3, std::numeric_limits<float>::quiet_NaN(), true, 0.45f, null())), "playerHeight is not a finite number"},
      {"rotation speed is infinite", withInfo(infoRecord(3, 1.8f, true, std::numeric_limits<float>::infinity(), null())), "rotationSpeed is not a finite number"},
      {"null run over a primitive member",
       withInfo(cat({hex("05"), classInfo(3, "PlayerInformation", {"inventory", "playerHeight", "snapTurn", "rotationSpeed"}), hex("04 00 00 00"),
                     classType("Inventory", 2), hex("0B 01 0B"), i32(2), hex("0D 02"), f32(1.8f), hex("01"), f32(0.45f)})),
       "covers the primitive member \"playerHeight\""},
      {"null run beyond the members", withContainer(containerRecord(1, hex("0D 03"), Bytes{})), "exceeds the members left"},
      {"huge null run", withContainer(containerRecord(1, cat({hex("0E"), i32(0x7FFFFFFF)}), Bytes{})), "exceeds the members left"},
      {"zero null run", withContainer(containerRecord(1, hex("0D 00"), ref(4))), "run of zero null objects"},
      {"negative null run", withContainer(containerRecord(1, cat({hex("0E"), i32(-2)}), ref(4))), "run of -2 null objects"},
      {"member declared twice", withContainer(cat({hex("05"), classInfo(1, "SaveDataContainer", {"progress", "progress"}), hex("04 04"),
                                                   classType("GameProgress", 2), classType("GameProgress", 2), i32(2), ref(4), ref(4)})),
       "declares member \"progress\" twice"},
      {"inline records nested too deeply", cat({H, L, containerRecord(1, ref(3), ref(4)), info3, prog4, nested(80, 10), end()}), "nested too deeply"},
      {"too many member values", cat({H, L, manyValues, containerRecord(1, ref(3), ref(4)), info3, prog4, end()}), "too many member values"},
      {"invalid char", cat({H, L,
                            cat({hex("05"), classInfo(1, "SaveDataContainer", {"c", "playerInformation", "progress"}), hex("00 04 04 03"),
                                 classType("PlayerInformation", 2), classType("GameProgress", 2), i32(2), hex("FF"), ref(3), ref(4)}),
                            info3, prog4, end()}),
       "invalid char"},
      // The stream ends inside a char member: the reader stops at the end instead of reading on.
      {"stream ends after a char's lead byte", cat({H, L, charContainer, hex("C3")}), "truncated stream: char value needs 1 bytes, 0 left"},
      {"stream ends inside a four-byte char", cat({H, L, charContainer, hex("F0 9F")}), "char value needs 3 bytes, 1 left"},
  };
  for (const Case& c : cases) {
    // Prefilled with an inventory so that a reader which clears or overwrites its output before
    // failing is noticed.
    SaveDataContainer out = container(true);
    std::string error;
    // A copy sized to the stream exactly, so that the sanitizer build sees any read past its end.
    const Bytes stream(c.stream.begin(), c.stream.end());
    // EXPECT throughout, so one run reports every row that fails.
    EXPECT_FALSE(NrbfReader::read(stream, out, error)) << c.name;
    // The fragment matters as much as the refusal: a stream rejected for some other reason would
    // not show that the intended check works. Changing an error text in the reader means changing
    // it in the table.
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.name << ": got \"" << error << "\"";
    // Each of these errors must also give the byte position, in this wording, and stay on a single
    // line.
    EXPECT_NE(error.find("(at byte "), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    EXPECT_TRUE(sameValues(out, container(true))) << c.name << ": a failed read leaves the output alone";
  }
}

TEST(NrbfReader, OversizedStreamIsRefusedBeforeParsing) {
  // One byte over the limit. A run of zeros would be refused by the parser anyway, for its root id
  // of 0, so it is the message checked below that shows the size test comes first.
  Bytes big(NrbfReader::kMaxStreamBytes + 1, 0);
  SaveDataContainer c;
  std::string error;
  EXPECT_FALSE(NrbfReader::read(big, c, error));
  EXPECT_NE(error.find("exceeds the limit"), std::string::npos) << error;
}

// Every byte of a valid stream flipped to every value: the reader answers each time, and
// what it accepts writes back to a stream it reads the same way.
TEST(NrbfReader, SingleByteCorruptionsNeverBreakTheReader) {
  const Bytes full = canonical(true);
  size_t accepted = 0;
  // v moves in steps of 5 from 0 to 255, giving 52 values per position. Where v equals the byte
  // already there the stream is unchanged and is accepted like the original.
  for (size_t i = 0; i < full.size(); ++i)
    for (int v = 0; v < 256; v += 5) {
      Bytes b = full;
      b[i] = static_cast<uint8_t>(v);
      SaveDataContainer c;
      std::string error;
      // Either answer is allowed here. A refusal only has to come with a message; an accepted
      // stream goes on to the round trip below.
      if (!NrbfReader::read(b, c, error)) {
        EXPECT_FALSE(error.empty());
        continue;
      }
      ++accepted;
      SaveDataContainer again;
      // Whatever the reader lets through must be something the writer can express and the reader
      // takes back. A value accepted on input but refused after writing would mean a save that
      // loads once and not again.
      ASSERT_TRUE(NrbfReader::read(NrbfWriter::write(c), again, error)) << error;
      EXPECT_TRUE(sameValues(c, again));
    }
  EXPECT_GT(accepted, 0u) << "value bytes may change freely";
}

// The fuzzer's seeds are valid saves in the forms above; keep them so.
TEST(NrbfReader, ShippedFuzzSeedsAreValidSaves) {
  size_t seen = 0;
  // The path is relative, so the test has to run from the directory that contains fuzz/. If the
  // folder is missing, the iterator throws and the test fails.
  for (const auto& entry : std::filesystem::directory_iterator("fuzz/corpus/nrbf")) {
    // Binary mode keeps the platform from translating line endings, which would alter bytes of the
    // stream.
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    SaveDataContainer c;
    std::string error;
    EXPECT_TRUE(NrbfReader::read(bytes, c, error)) << entry.path() << ": " << error;
    ++seen;
  }
  // The loop checks nothing when the folder is empty, so a minimum count is required. Removing
  // seeds until fewer than 8 remain means lowering this number too.
  EXPECT_GE(seen, 8u);
}
