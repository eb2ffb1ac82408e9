// Random cartridges that wait in loops of the kinds the fast run loop
// records and replays, with interrupt handlers that touch what the loops
// read: waits on RAM, cartridge RAM, the picture status, the sound status,
// the pads (with and without strobes) and bank-switched ROM; delays,
// pushes and pulls, subroutines and jumps through a pointer; loops in ROM,
// in work RAM and in cartridge RAM at the ends of their pages, whose code
// the handler may rewrite; bank switches in the handler. Every choice
// comes from a Choices: a seed (a table of test cases) or the bytes of a
// fuzzer's input.
//
// The cartridges are mapper 2 (UNROM): four 16 KB banks, the last fixed at
// $C000; the loop, when it is in ROM at $8000, has a variant in each of
// the switchable banks, at the same places but with other operands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace farsk_fuzz {

class Choices {
 public:
  explicit Choices(uint64_t seed) : state_(seed) {}
  Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // A number from 0 to n - 1.
  int Below(int n) {
    uint64_t v = 0;
    if (data_) {
      for (int i = 0; i < 2; ++i) v = v << 8 | (used_ < size_ ? data_[used_++] : 0);
    } else {
      state_ += 0x9E3779B97F4A7C15ull;  // splitmix64
      v = state_;
      v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
      v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
      v ^= v >> 31;
    }
    return static_cast<int>(v % static_cast<uint64_t>(n));
  }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool OneIn(int n) { return Below(n) == 0; }

 private:
  uint64_t state_ = 0;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t used_ = 0;
};

// 6502 code at a fixed origin.
class Assembler {
 public:
  explicit Assembler(uint16_t origin) : origin_(origin) {}
  uint16_t Here() const { return static_cast<uint16_t>(origin_ + Bytes.size()); }
  void Op(uint8_t opcode) { Bytes.push_back(opcode); }
  void Op(uint8_t opcode, uint8_t operand) {
    Bytes.push_back(opcode);
    Bytes.push_back(operand);
  }
  void Op16(uint8_t opcode, uint16_t operand) {
    Bytes.push_back(opcode);
    Bytes.push_back(static_cast<uint8_t>(operand));
    Bytes.push_back(static_cast<uint8_t>(operand >> 8));
  }
  // A conditional branch to `target`; beyond a branch's reach, the opposite
  // branch over a JMP.
  void BranchTo(uint8_t opcode, uint16_t target) {
    const int offset = target - (Here() + 2);
    if (offset >= -128 && offset <= 127) {
      Op(opcode, static_cast<uint8_t>(offset));
    } else {
      Op(static_cast<uint8_t>(opcode ^ 0x20), 3);
      Op16(0x4C, target);
    }
  }

  std::vector<uint8_t> Bytes;

 private:
  uint16_t origin_;
};

// Opcodes used below.
namespace op {
constexpr uint8_t Php = 0x08, Plp = 0x28, Pha = 0x48, Pla = 0x68, Txa = 0x8A, Tax = 0xAA, Tya = 0x98, Tay = 0xA8,
                  Dex = 0xCA, Dey = 0x88, Inx = 0xE8, LsrA = 0x4A, Nop = 0xEA, Rti = 0x40, Rts = 0x60, Sei = 0x78,
                  Cld = 0xD8, Txs = 0x9A;
constexpr uint8_t LdaImm = 0xA9, LdxImm = 0xA2, LdyImm = 0xA0, CmpImm = 0xC9, CpxImm = 0xE0, AndImm = 0x29,
                  EorImm = 0x49;
constexpr uint8_t LdaZp = 0xA5, StaZp = 0x85, IncZp = 0xE6, RorZp = 0x66, EorZp = 0x45, OraZp = 0x05;
constexpr uint8_t LdaAbs = 0xAD, StaAbs = 0x8D, IncAbs = 0xEE, BitAbs = 0x2C, LdaAbsX = 0xBD, StaAbsX = 0x9D,
                  LdaIndY = 0xB1, StaIndY = 0x91;
constexpr uint8_t Jmp = 0x4C, JmpInd = 0x6C, Jsr = 0x20;
constexpr uint8_t Bpl = 0x10, Bvc = 0x50, Bne = 0xD0, Beq = 0xF0;
}  // namespace op

// Zero-page and RAM bytes the programs use.
namespace var {
constexpr uint8_t Wait = 0x10;        // what a RAM wait waits on
constexpr uint8_t Bank = 0x11;        // the bank the handler switched to
constexpr uint8_t PadOne = 0x12;      // bits read from pad 1
constexpr uint8_t PadTwo = 0x13;      // bits read from pad 2
constexpr uint8_t Pointer = 0x14;     // and $15: a pointer that a JMP goes through
constexpr uint8_t Patched = 0x16;     // and $17: the loop's byte that the handler rewrites
constexpr uint8_t Same = 0x18;        // stored with the value it holds
constexpr uint8_t Flip = 0x19;        // the bits the rewrite flips
constexpr uint8_t Seen = 0x1A;        // what the handler read
constexpr uint8_t Exits = 0xE0;       // counted each time a wait ends
constexpr uint8_t Nmis = 0xE1;        // counted by the handler
constexpr uint16_t WaitAbs = 0x0310;  // below the loops in work RAM ($0400 and at $07FF)
constexpr uint16_t WaitCart = 0x6100;
constexpr uint16_t WaitLast = 0x7FFF;  // just after a loop at the end of cartridge RAM
constexpr uint16_t RomByte = 0x9000;   // 0 in banks 0 and 2, 1 in bank 1
}  // namespace var

struct WaitLoopCartridge {
  std::vector<uint8_t> Image;  // the iNES file
  int CyclesPerLine = 100;
  std::vector<uint8_t> PadOne, PadTwo;  // buttons held in each frame (console bit order)
  std::string Description;              // what was chosen, for a person
};

namespace detail {

constexpr size_t BankSize = 0x4000;

// An operand of the loop's code that the handler may flip between two
// values that both keep the loop a loop: its address, and the bits to flip.
struct Patch {
  uint16_t Address;
  uint8_t Flip;
};

class Generator {
 public:
  Generator(Choices& choices, int frames) : c_(choices), frames_(frames) {}

  WaitLoopCartridge Make() {
    WaitLoopCartridge out;
    prg_.assign(4 * BankSize, op::Nop);
    for (int b = 0; b < 3; ++b) prg_[b * BankSize + (var::RomByte & 0x3FFF)] = b == 1 ? 1 : 0;
    chooseLoop();
    Assembler fixed(0xC000);
    // Subroutines first: the loop may call them.
    writeSubroutines(fixed);
    const uint16_t nmi = writeHandler(fixed);
    const uint16_t data = fixed.Here();
    std::vector<uint8_t> loopBytes[3];
    for (int variant = 0; variant < 3; ++variant) loopBytes[variant] = assembleLoop(variant);
    if (place_ == InFixedRom || placedInRam()) {
      // The code in the fixed bank, to run there or to be copied.
      if (place_ == InFixedRom) {
        while (fixed.Here() < loopAt_) fixed.Op(op::Nop);
      }
      for (uint8_t b : loopBytes[0]) fixed.Op(b);
    } else {
      for (int b = 0; b < 3; ++b) {
        std::memcpy(&prg_[b * BankSize + (loopAt_ & 0x3FFF)], loopBytes[b].data(), loopBytes[b].size());
      }
    }
    const uint16_t codeSource = place_ == InFixedRom ? loopAt_ : data;
    const uint16_t reset = writeReset(fixed, codeSource, static_cast<int>(loopBytes[0].size()));
    std::memcpy(&prg_[3 * BankSize], fixed.Bytes.data(), fixed.Bytes.size());
    auto word = [&](uint16_t at, uint16_t value) {
      prg_[3 * BankSize + (at & 0x3FFF)] = static_cast<uint8_t>(value);
      prg_[3 * BankSize + ((at + 1) & 0x3FFF)] = static_cast<uint8_t>(value >> 8);
    };
    word(0xFFFA, nmi);
    word(0xFFFC, reset);
    word(0xFFFE, nmi);

    out.Image = {'N', 'E', 'S', 0x1A, 4, 1, 0x20, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};  // mapper 2
    out.Image.insert(out.Image.end(), prg_.begin(), prg_.end());
    out.Image.resize(out.Image.size() + 0x2000, 0);
    const int speeds[] = {100, 100, 100, 97, 31, 250};
    const int speed = c_.Below(7);
    out.CyclesPerLine = speed < 6 ? speeds[speed] : c_.Between(10, 250);
    out.PadOne = presses();
    out.PadTwo = c_.OneIn(2) ? presses() : std::vector<uint8_t>(static_cast<size_t>(frames_), 0);
    out.Description = description_ + " at " + std::to_string(out.CyclesPerLine) + " cycles a line";
    return out;
  }

 private:
  enum Place {
    InSwitchedRom,
    InFixedRom,
    InWorkRam,
    InWorkRamMirror,
    AtWorkRamEnd,
    InCartRam,
    AtCartRamEnd,
    AcrossCartPage,
    Places
  };
  enum Wait {
    OnRam,
    OnAbsRam,
    OnCartRam,
    OnLastCartByte,
    OnVblank,
    OnSpriteZero,
    OnSound,
    OnPads,
    OnRomByte,
    Forever,
    Waits
  };

  bool placedInRam() const { return place_ >= InWorkRam; }

  void note(const std::string& text) {
    if (!description_.empty()) description_ += ", ";
    description_ += text;
  }

  void chooseLoop() {
    static const char* const placeNames[Places] = {"in switched ROM",
                                                   "in fixed ROM",
                                                   "in work RAM",
                                                   "in a mirror of work RAM",
                                                   "at the end of work RAM",
                                                   "at $6000",
                                                   "at the end of cartridge RAM",
                                                   "across a cartridge RAM page"};
    static const char* const waitNames[Waits] = {"zero page", "work RAM", "cartridge RAM", "$7FFF",      "vblank",
                                                 "sprite 0",  "$4015",    "the pads",      "a ROM byte", "nothing"};
    place_ = static_cast<Place>(c_.Below(Places));
    wait_ = static_cast<Wait>(c_.Below(Waits));
    fragments_ = c_.Between(0, 4);
    for (int i = 0; i < fragments_; ++i) fragmentKinds_[i] = c_.Below(13);
    for (int i = 0; i < fragments_; ++i) readsRom_ = readsRom_ || fragmentKinds_[i] == 12;
    readsRom_ = readsRom_ || wait_ == OnRomByte;
    note(std::string("a wait on ") + waitNames[wait_] + " " + placeNames[place_] + " with " +
         std::to_string(fragments_) + " pieces");
    // Generous room for the loop: at most some 110 bytes.
    switch (place_) {
      case InSwitchedRom: loopAt_ = 0x8000; break;
      case InFixedRom: loopAt_ = 0xE000; break;
      case InWorkRam: loopAt_ = 0x0400; break;
      case InWorkRamMirror: loopAt_ = 0x1C00; break;  // the bytes at $0400, run from their fourth copy
      case AtWorkRamEnd: loopAt_ = 0x0800; break;     // moved back by the loop's length
      case InCartRam: loopAt_ = 0x6000; break;
      case AtCartRamEnd: loopAt_ = 0x7FFF; break;  // likewise, up to $7FFF
      case AcrossCartPage: loopAt_ = static_cast<uint16_t>(0x6800 - c_.Between(1, 60)); break;
      default: break;
    }
    waitValue_ = static_cast<uint8_t>(c_.Below(4));
    otherBank_ = static_cast<uint8_t>(c_.Between(1, 2));
    delay_[0] = static_cast<uint8_t>(c_.Between(1, 30));
    delay_[1] = static_cast<uint8_t>(c_.Between(1, 30));
    padBits_[0] = static_cast<uint8_t>(c_.Between(1, 8));
    padBits_[1] = static_cast<uint8_t>(c_.Between(1, 8));
  }

  // One piece of a loop body; `variant` picks other operands for the loops
  // of the other banks.
  void fragment(Assembler& a, int kind, int variant, bool record) {
    switch (kind) {
      case 0: {  // a delay
        a.Op(op::LdxImm, static_cast<uint8_t>(delay_[variant & 1] + (variant == 2)));
        if (record) patches_.push_back({static_cast<uint16_t>(a.Here() - 1), 0x01});
        const uint16_t back = a.Here();
        a.Op(op::Dex);
        a.BranchTo(op::Bne, back);
        break;
      }
      case 1:
        a.Op(op::Pha);
        a.Op(op::Pla);
        break;
      case 2:
        a.Op(op::Php);
        a.Op(op::Plp);
        break;
      case 3: a.Op16(op::Jsr, subroutine_[variant & 1]); break;
      case 4: strobe(a); break;
      case 5: readPad(a, 0); break;
      case 6: readPad(a, 1); break;
      case 7: a.Op16(op::BitAbs, 0x2002); break;
      case 8: a.Op16(op::LdaAbs, 0x4015); break;
      case 9:  // the same value stored again
        a.Op(op::LdaImm, 0x5A);
        a.Op(op::StaZp, var::Same);
        break;
      case 10: a.Op16(op::LdaAbs, static_cast<uint16_t>(0x5000 + variant)); break;  // nothing there: $FF
      case 11: {  // on through a pointer in RAM to the next instruction
        const uint16_t next = static_cast<uint16_t>(a.Here() + 3);
        a.Op16(op::JmpInd, var::Pointer);
        pointerTarget_ = next;
        break;
      }
      case 12: a.Op16(op::LdaAbs, var::RomByte); break;  // through the switched bank's window
      default: break;
    }
  }

  void strobe(Assembler& a) {
    a.Op(op::LdaImm, 1);
    a.Op16(op::StaAbs, 0x4016);
    a.Op(op::LsrA);
    a.Op16(op::StaAbs, 0x4016);
  }

  void readPad(Assembler& a, int pad) {
    a.Op(op::LdyImm, padBits_[pad]);
    const uint16_t back = a.Here();
    a.Op16(op::LdaAbs, static_cast<uint16_t>(0x4016 + pad));
    a.Op(op::LsrA);
    a.Op(op::RorZp, pad == 0 ? var::PadOne : var::PadTwo);
    a.Op(op::Dey);
    a.BranchTo(op::Bne, back);
  }

  std::vector<uint8_t> assembleLoop(int variant) {
    // Assembled once to learn its length (for the places at the ends of
    // RAM), then where it goes.
    const bool record = variant == 0;
    if (place_ == AtWorkRamEnd || place_ == AtCartRamEnd) {
      const uint16_t end = place_ == AtWorkRamEnd ? 0x0800 : 0x7FFF;
      Assembler trial(end);
      body(trial, variant, false);
      loopAt_ = static_cast<uint16_t>(end - trial.Bytes.size());
    }
    Assembler a(loopAt_);
    body(a, variant, record && placedInRam());
    return a.Bytes;
  }

  void body(Assembler& a, int variant, bool record) {
    if (record) patches_.clear();
    const uint16_t top = a.Here();
    for (int i = 0; i < fragments_; ++i) fragment(a, fragmentKinds_[i], variant, record);
    const uint8_t value = static_cast<uint8_t>(waitValue_ + (variant == 1));
    switch (wait_) {
      case OnRam:
      case OnAbsRam:
      case OnCartRam:
      case OnLastCartByte: {
        const uint16_t at = waitAddress();
        if (at < 0x100) {
          a.Op(op::LdaZp, static_cast<uint8_t>(at));
        } else {
          a.Op16(op::LdaAbs, at);
        }
        a.Op(op::CmpImm, value);
        if (record) patches_.push_back({static_cast<uint16_t>(a.Here() - 1), 0x02});
        break;
      }
      case OnVblank:
      case OnSpriteZero: a.Op16(op::BitAbs, 0x2002); break;
      case OnSound:
        a.Op16(op::LdaAbs, 0x4015);
        a.Op(op::AndImm, 0x01);
        break;
      case OnPads:
        a.Op(op::LdaZp, var::PadOne);
        a.Op(op::OraZp, var::PadTwo);
        break;
      case OnRomByte: a.Op16(op::LdaAbs, var::RomByte); break;
      default: break;
    }
    const uint8_t branch = wait_ == OnVblank       ? op::Bpl
                           : wait_ == OnSpriteZero ? op::Bvc
                           : wait_ == OnSound      ? op::Bne
                                                   : op::Beq;
    if (wait_ == Forever) {
      a.Op16(op::Jmp, top);
      return;
    }
    const int back = top - (a.Here() + 2);
    a.BranchTo(branch, top);
    if (record && back >= -128) {
      // Flipped by the handler, the branch goes on to the way out instead.
      patches_.push_back({static_cast<uint16_t>(a.Here() - 1), static_cast<uint8_t>(back)});
    }
    // The way out: counted, the wait put back, and round again.
    a.Op(op::IncZp, var::Exits);
    if (wait_ <= OnLastCartByte) {
      a.Op(op::LdaImm, value);
      const uint16_t at = waitAddress();
      if (at < 0x100) {
        a.Op(op::StaZp, static_cast<uint8_t>(at));
      } else {
        a.Op16(op::StaAbs, at);
      }
    }
    a.Op16(op::Jmp, top);
  }

  uint16_t waitAddress() const {
    switch (wait_) {
      case OnRam: return var::Wait;
      case OnAbsRam: return var::WaitAbs;
      case OnCartRam: return var::WaitCart;
      default: return var::WaitLast;
    }
  }

  void writeSubroutines(Assembler& a) {
    for (int s = 0; s < 2; ++s) {
      subroutine_[s] = a.Here();
      const int kind = c_.Below(4);
      switch (kind) {
        case 0: fragment(a, 0, s, false); break;
        case 1:
          strobe(a);
          readPad(a, 0);
          break;
        case 2: a.Op16(op::BitAbs, 0x2002); break;
        default:
          a.Op(op::Pha);
          a.Op(op::Txa);
          a.Op(op::Pha);
          a.Op(op::Pla);
          a.Op(op::Tax);
          a.Op(op::Pla);
          break;
      }
      a.Op(op::Rts);
    }
  }

  // The handler: what it touches is chosen now; the loop's operands are
  // known only once the loop is assembled, so a rewrite goes through a
  // pointer and flips bits that the reset code fills in.
  uint16_t writeHandler(Assembler& a) {
    const uint16_t start = a.Here();
    const bool keeps = !c_.OneIn(8);  // keeps A, X and Y for the loop
    if (keeps) {
      a.Op(op::Pha);
      a.Op(op::Txa);
      a.Op(op::Pha);
      a.Op(op::Tya);
      a.Op(op::Pha);
    } else {
      note("a handler that changes A and X");
    }
    a.Op(op::IncZp, var::Nmis);
    const int actions = c_.Between(0, 4) + readsRom_;
    for (int i = 0; i < actions; ++i) {
      switch (readsRom_ && i == 0 ? 5 : c_.Below(12)) {
        case 0:  // ends a RAM wait
        case 1: {
          const uint16_t at = waitAddress();
          if (wait_ <= OnLastCartByte) {
            if (at < 0x100) {
              a.Op(op::IncZp, static_cast<uint8_t>(at));
            } else {
              a.Op16(op::IncAbs, at);
            }
            note("the handler ends the wait");
          } else {
            a.Op(op::IncZp, var::Wait);
          }
          break;
        }
        case 2:
          a.Op16(op::LdaAbs, 0x4016);
          a.Op(op::StaZp, var::Seen);
          note("the handler reads pad 1");
          break;
        case 3:
          a.Op16(op::LdaAbs, 0x4017);
          a.Op(op::StaZp, var::Seen);
          note("the handler reads pad 2");
          break;
        case 4:
          strobe(a);
          a.Op16(op::LdaAbs, 0x4016);
          note("the handler strobes");
          break;
        case 5:  // a bank switch, between bank 0 and bank 1 or 2
          a.Op(op::LdaZp, var::Bank);
          a.Op(op::EorImm, otherBank_);
          a.Op(op::StaZp, var::Bank);
          a.Op16(op::StaAbs, 0xFFF0);
          note("the handler switches banks");
          break;
        case 6:  // rewrites the loop's code, through the pointer at $16
          a.Op(op::LdyImm, 0);
          a.Op(op::LdaIndY, var::Patched);
          a.Op(op::EorZp, var::Flip);
          a.Op(op::StaIndY, var::Patched);
          rewrites_ = true;
          break;
        case 7: a.Op16(op::IncAbs, var::WaitLast); break;
        case 8: {  // a delay, so that the handler ends somewhere in a slice
          a.Op(op::LdxImm, static_cast<uint8_t>(c_.Between(1, 60)));
          const uint16_t back = a.Here();
          a.Op(op::Dex);
          a.BranchTo(op::Bne, back);
          break;
        }
        case 9: a.Op16(op::BitAbs, 0x2002); break;
        case 10:  // a note of a few frames, which $4015 shows
          a.Op(op::LdaImm, 0x20);
          a.Op16(op::StaAbs, 0x4000);
          a.Op(op::LdaImm, static_cast<uint8_t>(0x08 | c_.Below(8) << 4));
          a.Op16(op::StaAbs, 0x4003);
          break;
        default:  // the scroll, so that the picture has bands
          a.Op(op::LdaZp, var::Nmis);
          a.Op16(op::StaAbs, 0x2005);
          a.Op16(op::StaAbs, 0x2005);
          break;
      }
    }
    if (keeps) {
      a.Op(op::Pla);
      a.Op(op::Tay);
      a.Op(op::Pla);
      a.Op(op::Tax);
      a.Op(op::Pla);
    } else {
      a.Op(op::LdaZp, var::Nmis);
      a.Op(op::Tax);
    }
    a.Op(op::Rti);
    return start;
  }

  uint16_t writeReset(Assembler& a, uint16_t codeSource, int codeLength) {
    const uint16_t reset = a.Here();
    a.Op(op::Sei);
    a.Op(op::Cld);
    a.Op(op::LdxImm, 0xFF);
    a.Op(op::Txs);
    auto store = [&](uint16_t at, uint8_t value) {
      a.Op(op::LdaImm, value);
      if (at < 0x100) {
        a.Op(op::StaZp, static_cast<uint8_t>(at));
      } else {
        a.Op16(op::StaAbs, at);
      }
    };
    for (uint16_t at : {uint16_t{var::Wait}, var::WaitAbs, var::WaitCart, var::WaitLast}) store(at, waitValue_);
    store(var::Pointer, static_cast<uint8_t>(pointerTarget_));
    store(var::Pointer + 1, static_cast<uint8_t>(pointerTarget_ >> 8));
    if (placedInRam()) {
      // The loop's code copied from the fixed bank.
      a.Op(op::LdxImm, 0);
      const uint16_t copy = a.Here();
      a.Op16(op::LdaAbsX, codeSource);
      a.Op16(op::StaAbsX, loopAt_);
      a.Op(op::Inx);
      a.Op(op::CpxImm, static_cast<uint8_t>(codeLength));
      a.BranchTo(op::Bne, copy);
      if (rewrites_ && !patches_.empty()) {
        const Patch& p = patches_[static_cast<size_t>(c_.Below(static_cast<int>(patches_.size())))];
        store(var::Patched, static_cast<uint8_t>(p.Address));
        store(var::Patched + 1, static_cast<uint8_t>(p.Address >> 8));
        store(var::Flip, p.Flip);
        note("the handler rewrites the loop");
      }
    }
    if (!rewrites_ || !placedInRam() || patches_.empty()) {
      // The handler's rewrite then changes a byte of RAM no code runs in.
      store(var::Patched, 0x00);
      store(var::Patched + 1, 0x06);
      store(var::Flip, 0xFF);
    }
    if (wait_ == OnSpriteZero || c_.OneIn(4)) store(0x2001, 0x18);  // sprites shown: the sprite-0 flag
    if (wait_ == OnSound || c_.OneIn(4)) {
      store(0x4000, 0x20);
      store(0x4003, static_cast<uint8_t>(0x08 | c_.Below(16) << 4));
    }
    const int nmi = c_.Below(6);
    store(0x2000, nmi == 0 ? 0x00 : nmi == 1 ? 0xC0 : 0x80);
    if (nmi == 0) note("no interrupt");
    if (nmi == 1) note("an interrupt at the sprite-0 line too");
    a.Op16(op::Jmp, loopAt_);
    return reset;
  }

  std::vector<uint8_t> presses() {
    std::vector<uint8_t> held(static_cast<size_t>(frames_), 0);
    for (int frame = 0; frame < frames_;) {
      const int length = c_.Between(1, 6);
      const uint8_t buttons = c_.OneIn(3) ? static_cast<uint8_t>(1 << c_.Below(8)) : 0;
      for (int f = frame; f < frame + length && f < frames_; ++f) held[static_cast<size_t>(f)] = buttons;
      frame += length;
    }
    return held;
  }

  Choices& c_;
  int frames_;
  std::vector<uint8_t> prg_;
  Place place_ = InSwitchedRom;
  Wait wait_ = OnRam;
  int fragments_ = 0;
  int fragmentKinds_[4] = {};
  uint16_t loopAt_ = 0x8000;
  uint8_t waitValue_ = 0;
  uint8_t otherBank_ = 1;
  uint8_t delay_[2] = {1, 1};
  uint8_t padBits_[2] = {8, 8};
  uint16_t subroutine_[2] = {0xC000, 0xC000};
  uint16_t pointerTarget_ = 0xC000;
  bool rewrites_ = false;
  bool readsRom_ = false;  // the loop reads a byte of the switched bank
  std::vector<Patch> patches_;
  std::string description_;
};

}  // namespace detail

// A cartridge for `frames` frames of play.
inline WaitLoopCartridge MakeWaitLoopCartridge(Choices& choices, int frames) {
  return detail::Generator(choices, frames).Make();
}

}  // namespace farsk_fuzz
