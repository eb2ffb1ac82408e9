// The picture side's lasting state: the registers, the frame sequencer's
// counters and play mode's pacing, the layers, the frame buffer and its
// line table. Power-on values are the members' initializers.
#pragma once
#include <cstdint>

namespace platform {
class FastDib;
}

namespace nes_ppu {

constexpr int FrameWidth = 320;
constexpr int FrameHeight = 240;

struct PpuState {
  // The registers (ppu.h).
  uint8_t PpuRegisters[4]{};  // $2000-$2003, by PpuRegister
  uint16_t VramAddress = 0;
  uint8_t VramFirstRead = 0;
  uint8_t ScrollToggle = 0;
  uint8_t PendingScrollX = 0;
  uint8_t PendingScrollY = 0;
  uint8_t ScrollX = 0;
  uint8_t ScrollY = 0;
  uint8_t ScrollChanged = 0;

  // The frame sequencer (sequencer.h).
  int Scanline = 0;
  int BandStart = 0;
  int FrameSkip = 0;
  int FrameSkipCounter = 0;
  int SpriteZeroLine = 0;
  // Frames begun since power-on (counted at each line 240).
  uint64_t FrameNumber = 0;
  // Set by a command handled in line 240's message pump that let the active
  // run loop go on after stopping it (reset, resume, speed change, a dialog
  // closed): the emulation then continues from the CPU state the command
  // left, without the interrupt the line had decided before the pump.
  uint8_t ResumedInPump = 0;

  // Play mode: when set, the frame's message pump waits for the frame's
  // deadline, so that frames follow at the console's rate (1,789,773 Hz /
  // 29,780.5 cycles per frame, about 60.0988 per second). Off unless the
  // program is started in play mode.
  bool RealTime = false;
  // The schedule: when it last started afresh on the monotonic clock (at the
  // first paced frame and after every late one), and the frames paced since;
  // 0 frames: not started. The next frame's pump waits until NextDeadline().
  uint64_t PaceStart = 0;
  uint64_t PacedFrames = 0;
  // Play mode: every frame is drawn and presented (ResetFrameSkip sets
  // FrameSkip to 0 instead of 2).
  bool DrawEveryFrame = false;
  // Fast-forward (play mode's Tab held): the frames run unpaced, and a frame
  // is drawn and presented only when the last drawn one is at least
  // PictureInterval old, so the picture changes at most 60 times a second.
  // Once it ends the pacing starts afresh from the next frame, without making
  // up the time.
  bool FastForward = false;
  // When the last frame was drawn during fast-forward, on the monotonic clock.
  uint64_t LastPicture = 0;

  // The layers the layer keys switch (render.h).
  uint8_t BackgroundLayerOn = 1;
  uint8_t SpriteLayerOn = 1;

  // 320 x 240 pixels of one byte, each an index into its colour table
  // (palette.h fills the table); nullptr: none yet (frame_buffer.h).
  platform::FastDib* FrameBuffer = nullptr;
  // The frame buffer's lines, top down, as the renderers write them; filled
  // from the frame buffer by FillLineTable, empty without one.
  uint8_t* LineTable[FrameHeight]{};

  bool operator==(const PpuState&) const = default;
};
extern PpuState State;

inline constexpr auto& PpuRegisters = State.PpuRegisters;
inline constexpr auto& VramAddress = State.VramAddress;
inline constexpr auto& VramFirstRead = State.VramFirstRead;
inline constexpr auto& ScrollToggle = State.ScrollToggle;
inline constexpr auto& PendingScrollX = State.PendingScrollX;
inline constexpr auto& PendingScrollY = State.PendingScrollY;
inline constexpr auto& ScrollX = State.ScrollX;
inline constexpr auto& ScrollY = State.ScrollY;
inline constexpr auto& ScrollChanged = State.ScrollChanged;
inline constexpr auto& Scanline = State.Scanline;
inline constexpr auto& BandStart = State.BandStart;
inline constexpr auto& FrameSkip = State.FrameSkip;
inline constexpr auto& FrameSkipCounter = State.FrameSkipCounter;
inline constexpr auto& SpriteZeroLine = State.SpriteZeroLine;
inline constexpr auto& FrameNumber = State.FrameNumber;
inline constexpr auto& ResumedInPump = State.ResumedInPump;
inline constexpr auto& RealTime = State.RealTime;
inline constexpr auto& PaceStart = State.PaceStart;
inline constexpr auto& PacedFrames = State.PacedFrames;
inline constexpr auto& DrawEveryFrame = State.DrawEveryFrame;
inline constexpr auto& FastForward = State.FastForward;
inline constexpr auto& LastPicture = State.LastPicture;
inline constexpr auto& BackgroundLayerOn = State.BackgroundLayerOn;
inline constexpr auto& SpriteLayerOn = State.SpriteLayerOn;
inline constexpr auto& FrameBuffer = State.FrameBuffer;
inline constexpr auto& LineTable = State.LineTable;

}  // namespace nes_ppu
