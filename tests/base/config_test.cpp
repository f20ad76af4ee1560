/*
 * Writes config.dat files into a temporary folder and checks what the Device, Key and Option
 * readers make of them, from complete records to missing, short, wrongly tagged and damaged ones.
 * The Device reader fills the global AppConfig() and the chosen MIDI port id, while the other two
 * return their records. Expected and read records are compared byte by byte. The last tests cover
 * the limits on pad entries, the choice of a MIDI port and the text form of port ids.
 */
#include "base/config.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/config_midi_port.h"
#include "base/error_log.h"
#include "config_writer.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/temp_folder.h"

namespace {

// Copies the bytes of a plain record as they lie in memory. A smaller size cuts the record short,
// as Raw(dev, 30) does; a larger one than the type's would read past it.
template <typename T>
std::string Raw(const T& value, size_t size = sizeof(T)) {
  return std::string(reinterpret_cast<const char*>(&value), size);
}

// The tag stays empty here. It is the one difference from the defaults used when config.dat can be
// read but has no usable Device record.
ConfigBlock DeviceDefaultsWithoutFile() {
  ConfigBlock b{};
  b.colorDepth = 16;
  b.startWindow = 1;
  return b;
}

ConfigBlock DeviceDefaultsWithFile() {
  ConfigBlock b = DeviceDefaultsWithoutFile();
  std::strcpy(b.tag, "CONFIG_v004");
  return b;
}

// Most values differ from the defaults, such as colour depth 32 against 16 and start window 0
// against 1, so a record that was read cannot pass for the defaults. The tag must fit its field
// with the closing zero.
ConfigBlock CustomDevice(const char* tag) {
  ConfigBlock b{};
  std::strcpy(b.tag, tag);
  b.drawInterval = -1;
  b.colorDepth = 32;
  b.windowMode = 1;
  b.flag7 = 1;
  b.flag14 = 1;
  b.midiPort = 0;
  b.startWindow = 0;
  return b;
}

// Takes at most nine values, the number of entries in k; entries not given stay 0.
KeyConfigRecord CustomKeys(const char* tag, std::initializer_list<int32_t> k) {
  KeyConfigRecord key{};
  std::strcpy(key.tag, tag);
  int i = 0;
  for (int32_t v : k) key.k[i++] = v;
  return key;
}

OptionRecord CustomOption(const char* tag) {
  OptionRecord o{};
  std::strcpy(o.tag, tag);
  o.playerSelectSkipMode = 1;
  o.defaultPlayerListMode = 2;
  return o;
}

// Also compares the bytes behind the end of a tag, so the builders above start from zeroed
// records.
bool SameBytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

class ConfigDat : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetAppDirectory(dir_.Os());
    // Null brings back the built-in port list. The lister is global, and one test installs a
    // lambda that refers to its own locals, so TearDown resets it as well.
    SetMidiPortLister(nullptr);
  }
  void TearDown() override { SetMidiPortLister(nullptr); }
  void Write(const std::string& bytes) { dir_.Write("config.dat", bytes); }
  size_t NotFoundLines() const {
    size_t n = 0;
    for (const std::string& line : log_.GetLines()) {
      // Counts only this exact line, converted to the code page the log uses; other log lines do
      // not matter.
      if (line == cp932::FromUtf8("config.datが見つかりません。デフォルト設定で初期化します。")) ++n;
    }
    return n;
  }

  TempFolder dir_;
  CError log_;
};

// One row per config.dat: the blocks the three readers give and whether the log line appears.
TEST_F(ConfigDat, ReadersGiveTheRecordsOrTheirDefaults) {
  const KeyConfigRecord default_keys = DefaultKeyConfig();
  const OptionRecord zero_option{};
  const ConfigBlock dev = CustomDevice("CONFIG_v004");
  // 31 is the highest pad entry that is kept. 250 stands in the seventh place, the stick
  // threshold, where that limit does not apply.
  const KeyConfigRecord keys = CustomKeys("KEY002", {0, 1, 2, 3, 31, 4, 250, 10, 12});
  const OptionRecord opt = CustomOption("OPTION001");
  struct Row {
    const char* what;
    bool file;
    std::string bytes;
    ConfigBlock device;
    KeyConfigRecord key;
    OptionRecord option;
    size_t logLines;
  } rows[] = {
      {"no config.dat", false, "", DeviceDefaultsWithoutFile(), default_keys, zero_option, 1},
      {"all three records",
       true,
       configtest::Build({{"Device", Raw(dev)}, {"Key", Raw(keys)}, {"Option", Raw(opt)}}),
       dev,
       keys,
       opt,
       0},
      {"longer records: the extra bytes are ignored",
       true,
       configtest::Build({{"Option", Raw(opt) + "more"}, {"Device", Raw(dev) + "xx"}, {"Key", Raw(keys) + "y"}}),
       dev,
       keys,
       opt,
       0},
      {"other tags",
       true,
       configtest::Build({{"Device", Raw(CustomDevice("CONFIG_v003"))},
                          {"Key", Raw(CustomKeys("KEY001", {1, 1, 1, 1, 1, 1, 1, 1, 1}))},
                          {"Option", Raw(CustomOption("OPTION000"))}}),
       DeviceDefaultsWithFile(),
       default_keys,
       zero_option,
       1},
      {"a tag followed by more text is another tag",
       true,
       configtest::Build({{"Device", Raw(CustomDevice("CONFIG_v0045"))}}),
       DeviceDefaultsWithFile(),
       default_keys,
       zero_option,
       1},
      {"records missing", true, configtest::Build({{"Other", "x"}}), DeviceDefaultsWithFile(), default_keys,
       zero_option, 1},
      {"short records with the right tags",
       true,
       configtest::Build({{"Device", Raw(dev, 30)}, {"Key", Raw(keys, 51)}, {"Option", Raw(opt, 20)}}),
       DeviceDefaultsWithFile(),
       default_keys,
       zero_option,
       1},
      {"names are exact", true, configtest::Build({{"device", Raw(dev)}, {"KEY", Raw(keys)}}),
       DeviceDefaultsWithFile(), default_keys, zero_option, 1},
      {"another kind of file", true, "not a config file at all", DeviceDefaultsWithoutFile(), default_keys,
       zero_option, 1},
      {"a damaged table reads as no file",
       true,
       configtest::Build({{"Device", Raw(dev)}}).substr(0, 40),
       DeviceDefaultsWithoutFile(),
       default_keys,
       zero_option,
       1},
  };
  for (const Row& r : rows) {
    // Without this, a row that wants no file would read the one left by the row before.
    std::filesystem::remove(dir_.OsPathOf("config.dat"));
    if (r.file) Write(r.bytes);
    log_.ClearLines();
    // Fills the global with values that no row expects, so a reader that leaves it untouched fails
    // the comparison.
    AppConfig() = CustomDevice("garbage");
    ReadDeviceConfig();
    EXPECT_TRUE(SameBytes(&AppConfig(), &r.device, sizeof(ConfigBlock))) << r.what;
    EXPECT_EQ(NotFoundLines(), r.logLines) << r.what;
    KeyConfigRecord key = ReadKeyConfig();
    EXPECT_TRUE(SameBytes(&key, &r.key, sizeof key)) << r.what;
    OptionRecord option = ReadOptionConfig();
    EXPECT_TRUE(SameBytes(&option, &r.option, sizeof option)) << r.what;
    EXPECT_EQ(NotFoundLines(), r.logLines) << r.what << ": the Key and Option readers log nothing";
  }
}

TEST_F(ConfigDat, KeyDefaultsAndPadEntriesOutsideTheRangeBindNothing) {
  KeyConfigRecord d = DefaultKeyConfig();
  EXPECT_STREQ(d.tag, "KEY002");
  const int32_t expected[9] = {5, 7, 6, 8, 5, 7, 500, 9, kPadEntryNone};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d.k[i], expected[i]) << "K" << i;

  // Pad entries from 0 to 31 are kept, so 31, 0 and 4 come back as written, while 99, -5, 32,
  // 0x7FFFFFFF and -1 turn into kPadEntryNone.
  Write(configtest::Build({{"Key", Raw(CustomKeys("KEY002", {99, -5, 32, 31, 0, 0x7FFFFFFF, -1000, -1, 4}))}}));
  KeyConfigRecord key = ReadKeyConfig();
  const int32_t clamped[9] = {kPadEntryNone, kPadEntryNone, kPadEntryNone, 31, 0, kPadEntryNone,
                              -1000,  // the stick threshold is no pad entry
                              kPadEntryNone, 4};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(key.k[i], clamped[i]) << "K" << i;
}

TEST_F(ConfigDat, TheMidiPortValueChoosesAmongDescribedOutputPorts) {
  auto guid = [](uint32_t n) {
    PortGuid g;
    g.data1 = n;
    return g;
  };
  // The value counts only the output ports that have a description, so 0 means the third port
  // listed and 1 the fourth. The fallback uses the plain index instead and takes the first port,
  // although that one is an input.
  SetMidiPortLister([&] {
    return std::vector<MidiPortDesc>{
        {guid(10), "input", false},   // index 0: no output port
        {guid(11), "", true},         // index 1: no description
        {guid(12), "first", true},    // position 0
        {guid(13), "second", true},   // position 1
    };
  });
  EXPECT_EQ(ChooseMidiPort(0), guid(12));
  EXPECT_EQ(ChooseMidiPort(1), guid(13));
  EXPECT_EQ(ChooseMidiPort(5), guid(10));  // not in the list: enumeration index 0
  EXPECT_EQ(ChooseMidiPort(-1), guid(10));

  ConfigBlock dev = CustomDevice("CONFIG_v004");
  dev.midiPort = 1;
  Write(configtest::Build({{"Device", Raw(dev)}}));
  ReadDeviceConfig();
  EXPECT_EQ(AppMidiPortGuid(), guid(13));

  // With no ports at all there is no index 0 to fall back on, and the default id is given.
  SetMidiPortLister([] { return std::vector<MidiPortDesc>{}; });
  EXPECT_EQ(ChooseMidiPort(0), DefaultMidiPortGuid());

  // The built-in list: the one synthesizer port under the default id.
  SetMidiPortLister(nullptr);
  ASSERT_EQ(ListMidiPorts().size(), 1u);
  EXPECT_TRUE(ListMidiPorts()[0].isOutput);
  // The file still asks for position 1, but the built-in list has a single port, so the choice
  // falls back to index 0. The id is worked out on reading, hence the second call.
  ReadDeviceConfig();
  EXPECT_EQ(AppMidiPortGuid().ToString(), "{58C2B4D0-46E7-11D1-89AC-00A0C9054129}");
}

TEST(PortGuid, TextFormRoundTrips) {
  PortGuid g;
  // Lower-case digits are accepted, while ToString below gives upper-case ones.
  ASSERT_TRUE(PortGuid::Parse("{58c2b4d0-46e7-11d1-89ac-00a0c9054129}", g));
  EXPECT_EQ(g.data1, 0x58C2B4D0u);
  EXPECT_EQ(g.data2, 0x46E7u);
  EXPECT_EQ(g.data3, 0x11D1u);
  const uint8_t d4[8] = {0x89, 0xAC, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29};
  EXPECT_EQ(std::memcmp(g.data4, d4, 8), 0);
  EXPECT_EQ(g.ToString(), kDefaultMidiPortGuidText);
  // In turn: empty text, one digit too few, no braces but the right length, a letter that is no
  // hex digit, and a plus sign where a dash belongs.
  for (const char* bad : {"", "{58C2B4D0-46E7-11D1-89AC-00A0C905412}", "58C2B4D0-46E7-11D1-89AC-00A0C9054129AB",
                          "{58C2B4D0-46E7-11D1-89AC-00A0C905412G}", "{58C2B4D0+46E7-11D1-89AC-00A0C9054129}"}) {
    // A failed Parse must leave its output as it was, so it starts from a known value.
    PortGuid keep = g;
    EXPECT_FALSE(PortGuid::Parse(bad, keep)) << bad;
    EXPECT_EQ(keep, g);
  }
}

}  // namespace
