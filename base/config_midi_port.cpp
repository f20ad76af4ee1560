/*
 * Resolves a saved list position to the id of a MIDI output port. ChooseMidiPort takes the ports
 * from ListMidiPorts, which calls the registered lister or falls back to one built-in entry, and
 * counts positions over the usable outputs. The lister has to be registered before the choice is
 * made, since an id already stored through AppMidiPortGuid is not recomputed.
 */
#include "base/config_midi_port.h"

#include <cstdio>
#include <map>

namespace {

// The built-in port's description (code page 932).
constexpr const char* kSynthesizerDescription = "Software Synthesizer";

// A function-local static is built on first use, so a lister can be registered even during static
// initialization. It starts empty, which ListMidiPorts takes as "use the built-in list".
MidiPortLister& Lister() {
  static MidiPortLister lister;
  return lister;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PortGuid::ToString() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2,
                data3, data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return buf;
}

bool PortGuid::Parse(const std::string& text, PortGuid& out) {
  // {8-4-4-4-12}: 38 characters with the braces.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (size_t dash : {9u, 14u, 19u, 24u}) {
    if (text[dash] != '-') return false;
  }
  // Rejects any non-hex character; at most 12 digits are read, so 48 bits fit the 64-bit value.
  auto hex = [&text](size_t from, size_t digits, uint64_t& value) {
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
      int v = HexValue(text[from + i]);
      if (v < 0) return false;
      value = value * 16 + static_cast<uint64_t>(v);
    }
    return true;
  };
  uint64_t d1, d2, d3, d4a, d4b;
  if (!hex(1, 8, d1) || !hex(10, 4, d2) || !hex(15, 4, d3) || !hex(20, 4, d4a) || !hex(25, 12, d4b)) {
    return false;
  }
  PortGuid g;
  g.data1 = static_cast<uint32_t>(d1);
  g.data2 = static_cast<uint16_t>(d2);
  g.data3 = static_cast<uint16_t>(d3);
  g.data4[0] = static_cast<uint8_t>(d4a >> 8);
  g.data4[1] = static_cast<uint8_t>(d4a);
  // The 12 digits are stored highest byte first: for 00A0C9054129, i = 0 shifts by 40 and gives
  // 00, i = 1 shifts by 32 and gives A0, and i = 5 gives 29.
  for (int i = 0; i < 6; ++i) g.data4[2 + i] = static_cast<uint8_t>(d4b >> (8 * (5 - i)));
  out = g;
  return true;
}

bool PortGuid::operator==(const PortGuid& other) const {
  if (data1 != other.data1 || data2 != other.data2 || data3 != other.data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (data4[i] != other.data4[i]) return false;
  }
  return true;
}

PortGuid DefaultMidiPortGuid() {
  PortGuid g;
  PortGuid::Parse(kDefaultMidiPortGuidText, g);
  return g;
}

void SetMidiPortLister(MidiPortLister lister) { Lister() = std::move(lister); }

std::vector<MidiPortDesc> ListMidiPorts() {
  if (Lister()) return Lister()();
  return {MidiPortDesc{DefaultMidiPortGuid(), kSynthesizerDescription, true}};
}

PortGuid ChooseMidiPort(int32_t position) {
  const std::vector<MidiPortDesc> ports = ListMidiPorts();
  // List position -> enumeration index, over the output ports that have a description.
  std::map<int32_t, size_t> list;
  int32_t next = 0;
  for (size_t i = 0; i < ports.size(); ++i) {
    // Only listed ports use up a position: with an input at index 0 and described outputs at 1 and
    // 2, position 0 means index 1 and position 1 means index 2.
    if (ports[i].isOutput && !ports[i].description.empty()) list[next++] = i;
  }
  auto it = list.find(position);
  size_t index = it != list.end() ? it->second : 0;
  // Fails only for an empty port list, as the map holds valid indices and the fallback is 0.
  if (index < ports.size()) return ports[index].guid;
  return DefaultMidiPortGuid();
}

PortGuid& AppMidiPortGuid() {
  static PortGuid guid = DefaultMidiPortGuid();
  return guid;
}
