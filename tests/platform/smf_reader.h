// A small reader of Standard MIDI Files for tests: checks the chunk
// structure and lists the events of the first track with absolute times.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace smf {

struct Event {
  uint64_t Tick;
  std::vector<uint8_t> Bytes;  // status and data, or FF type and data for meta events
};

struct File {
  int Format = -1;
  int Tracks = 0;
  int Division = 0;
  std::vector<Event> Events;
  bool EndOfTrack = false;
  uint64_t EndTick = 0;
};

inline uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Fails the calling test (and returns what it read so far) on any
// structural fault: wrong chunk names or lengths, an unterminated delta
// time, an event running past the track's end, bytes after end of track.
inline File Read(const std::vector<uint8_t>& b) {
  File f;
  EXPECT_GE(b.size(), 22u);
  if (b.size() < 22) return f;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "MThd");
  EXPECT_EQ(Be32(b, 4), 6u);
  f.Format = b[8] << 8 | b[9];
  f.Tracks = b[10] << 8 | b[11];
  f.Division = b[12] << 8 | b[13];
  EXPECT_EQ(std::string(b.begin() + 14, b.begin() + 18), "MTrk");
  size_t length = Be32(b, 18);
  EXPECT_EQ(length, b.size() - 22) << "track length must cover the rest of the file";
  size_t end = std::min(b.size(), 22 + length);
  size_t p = 22;
  uint64_t tick = 0;
  uint8_t running = 0;
  while (p < end && !f.EndOfTrack) {
    uint64_t delta = 0;
    int groups = 0;
    for (;;) {
      if (p >= end || ++groups > 4) {
        ADD_FAILURE() << "bad delta time at offset " << p;
        return f;
      }
      uint8_t c = b[p++];
      delta = delta << 7 | (c & 0x7F);
      if (!(c & 0x80)) break;
    }
    tick += delta;
    if (p >= end) {
      ADD_FAILURE() << "event missing at offset " << p;
      return f;
    }
    Event e{tick, {}};
    uint8_t status = b[p];
    if (status == 0xFF) {
      if (p + 2 >= end || p + 3 + b[p + 2] > end) {
        ADD_FAILURE() << "meta event past the end at offset " << p;
        return f;
      }
      size_t n = 3 + b[p + 2];  // lengths here are all below 128
      e.Bytes.assign(b.begin() + p, b.begin() + p + n);
      p += n;
      if (e.Bytes[1] == 0x2F) {
        f.EndOfTrack = true;
        f.EndTick = tick;
      }
    } else {
      if (status & 0x80) {
        running = status;
        ++p;
      }
      EXPECT_NE(running, 0) << "data byte without a status at offset " << p;
      int data = ((running & 0xF0) == 0xC0 || (running & 0xF0) == 0xD0) ? 1 : 2;
      if (p + data > end) {
        ADD_FAILURE() << "channel event past the end at offset " << p;
        return f;
      }
      e.Bytes.push_back(running);
      e.Bytes.insert(e.Bytes.end(), b.begin() + p, b.begin() + p + data);
      p += data;
    }
    f.Events.push_back(e);
  }
  EXPECT_TRUE(f.EndOfTrack) << "no end-of-track event";
  EXPECT_EQ(p, end) << "bytes after the end-of-track event";
  return f;
}

// The channel events only, as (tick, status, data...) for comparisons.
inline std::vector<Event> ChannelEvents(const File& f) {
  std::vector<Event> out;
  for (const Event& e : f.Events) {
    if (e.Bytes[0] != 0xFF) out.push_back(e);
  }
  return out;
}

inline bool operator==(const Event& a, const Event& b) { return a.Tick == b.Tick && a.Bytes == b.Bytes; }
inline std::ostream& operator<<(std::ostream& os, const Event& e) {
  os << "@" << e.Tick << ":";
  for (uint8_t x : e.Bytes) os << " " << std::hex << int{x} << std::dec;
  return os;
}

}  // namespace smf
