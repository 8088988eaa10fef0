#include <array>

#include "penlib/core/ops.h"

namespace penlib {
namespace {

constexpr OpInfo kOps[] = {
    {0x00, "LibOpen", "", 'w'},
    {0x01, "LibClose", "", 'w'},
    {0x04, "CtlNewButton", "cwwwwbwwwrtw", '-'},
    {0x08, "CtlDrawControl", "cb", '-'},
    {0x09, "CtlHandleEvent", "cve", 'b'},
    {0x0A, "EvtGetEvent", "ve", '-'},
    {0x0F, "PenSetInking", "b", '-'},
    {0x10, "PenGetInking", "", 'b'},
    {0x27, "FrmInitForm", "we", 'w'},
    {0x28, "FrmDeleteForm", "he", '-'},
    {0x29, "FrmDrawForm", "wwb", '-'},
    {0x2A, "FrmEraseForm", "w", '-'},
    {0x2B, "FrmSetActiveForm", "w", '-'},
    {0x2E, "FrmGetControlIndex", "ww", 'w'},
    {0x2F, "FrmGetFieldIndex", "ww", 'w'},
    {0x36, "FrmGetControlValue", "ww", 'w'},
    {0x37, "FrmSetControlValue", "www", '-'},
    {0x3A, "FrmGetObjectData", "wwwd", '-'},
    {0x3B, "FrmSetObjectData", "wwwd", '-'},
    {0x41, "FrmHandleEvent", "ve", 'b'},
    {0x51, "PenSetOrientation", "b", '-'},
    {0x52, "RscOpenResourceFile", "ze", 'w'},
    {0x53, "RscCloseResourceFile", "we", '-'},
    {0x55, "RscGetResource", "whe", 'p'},
    {0x5B, "WinCreateWindow", "rwwwwwwe", 'w'},
    {0x5D, "WinDeleteWindow", "wwe", '-'},
    {0x5E, "WinSetOrientation", "b", '-'},
    {0x5F, "WinSetDrawWindow", "w", '-'},
    {0x60, "WinSetActiveWindow", "w", '-'},
    {0x61, "WinGetDrawWindow", "", 'w'},
    {0x62, "WinGetActiveWindow", "", 'w'},
    {0x63, "WinGetDisplayWindow", "", 'w'},
    {0x64, "WinEnableWindow", "w", '-'},
    {0x65, "WinDisableWindow", "w", '-'},
    {0x67, "WinGetWindowBounds", "wr", '-'},
    {0x68, "WinDrawWindowFrame", "", '-'},
    {0x6A, "WinSaveBits", "re", 'w'},
    {0x6B, "WinRestoreBits", "wiie", '-'},
    {0x83, "WinEraseRectangle", "rw", '-'},
    {0x8A, "RctSetRectangle", "riiii", '-'},
    {0x92, "FntSetFont", "f", 'p'},
    {0x96, "FntLineHeight", "", 'i'},
    {0x97, "FntCharWidth", "", 'i'},
    {0x9A, "WinDrawChars", "twii", '-'},
    {0xA6, "WinGetOrientation", "", 'b'},
};

std::array<OpHandler, 256>& Handlers() {
  static std::array<OpHandler, 256> handlers{};
  return handlers;
}

}  // namespace

const OpInfo* FindOpInfo(uint8_t number) {
  for (const OpInfo& op : kOps) {
    if (op.number == number) return &op;
  }
  return nullptr;
}

void RegisterOp(uint8_t number, OpHandler handler) {
  Handlers()[number] = handler;
}

OpHandler FindOp(uint8_t number) {
  return Handlers()[number];
}

}  // namespace penlib
