// Test-only: Ogg Vorbis files of any channel count, encoded in memory with libvorbisenc.
#pragma once

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorbistest {

// One file from planar samples (channel c's frames in samples[c], all the same length).
inline std::string Encode(int rate, const std::vector<std::vector<float>>& samples) {
  const int channels = static_cast<int>(samples.size());
  // The first channel's length counts for all of them; a shorter channel would be read past its
  // end.
  const long frames = channels > 0 ? static_cast<long>(samples[0].size()) : 0;
  std::string out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // A combination of rate and channels the encoder refuses gives an empty string. Only vi exists
  // at this point, so only vi is cleared.
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.6f) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  ogg_page og;
  // A page's memory belongs to the stream and may be reused by the next call on it, so the bytes
  // are copied out at once, header before body.
  auto put = [&](const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  // The three header packets must come first and in this order. Flushing them makes the audio
  // start on a fresh page, as the format demands.
  ogg_stream_packetin(&os, &codebooks);
  while (ogg_stream_flush(&os, &og) != 0) put(og);
  constexpr long kPiece = 1024;
  // Ends with one extra round of zero frames: 2500 frames go in as 1024, 1024, 452 and 0.
  for (long at = 0;; at += kPiece) {
    const long n = at < frames ? std::min(kPiece, frames - at) : 0;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (int c = 0; c < channels; ++c) {
        for (long i = 0; i < n; ++i) buffer[c][i] = samples[c][at + i];
      }
    }
    // Writing 0 frames tells the encoder that the input has ended, so it releases its remaining
    // blocks and marks the last packet.
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &og) != 0) put(og);
      }
    }
    // Left only after the loop above has collected those last packets.
    if (n == 0) break;
  }
  while (ogg_stream_flush(&os, &og) != 0) put(og);
  // The block and the encoder state refer to vi, so vi is cleared last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// A sine of `hz` at `amplitude` in the channels whose bit is set in `mask`, silence elsewhere.
inline std::string Tones(int channels, unsigned mask, int rate, int frames, double hz = 440.0,
                         float amplitude = 0.5f) {
  std::vector<std::vector<float>> samples(static_cast<size_t>(channels),
                                          std::vector<float>(static_cast<size_t>(frames), 0.0f));
  for (int c = 0; c < channels; ++c) {
    // The shift binds tighter than the &, so a mask of 5 sounds channels 0 and 2.
    if ((mask >> c & 1u) == 0) continue;
    for (int i = 0; i < frames; ++i) {
      // At a rate of 44000, 440 Hz repeats every 100 frames.
      samples[c][i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
    }
  }
  return Encode(rate, samples);
}

}  // namespace vorbistest
