// The MIDI output port: the port list the music layer offers, the choice config.dat's "Device"
// record makes from it, and the application's chosen port id.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A port's 16-byte id, in the layout and text form ids have always had
// ("{58C2B4D0-46E7-11D1-89AC-00A0C9054129}").
struct PortGuid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};

  std::string ToString() const;
  // False (and the id unchanged) when the text is no id of that form.
  static bool Parse(const std::string& text, PortGuid& out);
  bool operator==(const PortGuid& other) const;
};

// The id of the default port, which the music layer opens when no other port is chosen.
constexpr const char* kDefaultMidiPortGuidText = "{58C2B4D0-46E7-11D1-89AC-00A0C9054129}";
PortGuid DefaultMidiPortGuid();

struct MidiPortDesc {
  PortGuid guid;
  std::string description;  // code page 932
  bool isOutput = false;
};

// The music layer registers the function that lists its ports in enumeration order (null
// restores the built-in list: one output port, the software synthesizer, under the default id).
// An empty list means no port can be listed: the default id is used.
using MidiPortLister = std::function<std::vector<MidiPortDesc>()>;
void SetMidiPortLister(MidiPortLister lister);
std::vector<MidiPortDesc> ListMidiPorts();

// The port that the "Device" record's MIDI port value (a position in the list of output ports
// with a description) selects; a value not in that list selects the port at enumeration index
// 0; with no ports at all, the default id.
PortGuid ChooseMidiPort(int32_t position);

// The application's MIDI port id: the default until the "Device" step chooses one.
PortGuid& AppMidiPortGuid();
