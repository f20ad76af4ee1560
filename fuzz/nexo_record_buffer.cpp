// fuzz-libs: qv_nexo qv_platform
// The archive tool's record files (env.dat) on arbitrary bytes: stated lengths never make the
// reader allocate or read past what is there, a refused input leaves the buffer as it was, and
// what parses writes back to bytes that parse to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tools/nexo/byte_buffer.h"
#include "tools/nexo/record_buffer.h"

namespace {

bool Same(const nexo::RecordBuffer& a, const nexo::RecordBuffer& b) {
  if (a.GetKeys() != b.GetKeys()) return false;
  for (const std::string& k : a.GetKeys()) {
    auto x = a.GetEntry(k), y = b.GetEntry(k);
    if (x->type != y->type || x->data.GetSize() != y->data.GetSize()) return false;
    if (x->data.GetSize() > 0 &&
        std::memcmp(x->data.GetPointer(0), y->data.GetPointer(0), static_cast<size_t>(x->data.GetSize())) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  nexo::ByteBuffer in;
  in.Write(data, static_cast<int32_t>(size));
  in.Seek(0);
  nexo::RecordBuffer records;
  nexo::RefCountPtr<nexo::RecordEntry> kept(new nexo::RecordEntry);
  kept->key = "kept";
  records.SetEntry(kept);
  if (!records.Read(in)) {
    if (records.GetKeys() != std::vector<std::string>{"kept"}) std::abort();
    return 0;
  }
  nexo::ByteBuffer out;
  records.Write(out);
  out.Seek(0);
  nexo::RecordBuffer again;
  if (!again.Read(out) || !Same(records, again)) std::abort();
  return 0;
}
