#pragma once

namespace toolkit {

// Teaches the process's fontconfig configuration that "微软雅黑",
// "Microsoft YaHei" and "Microsoft YaHei UI" mean an installed face that can
// show Chinese (WenQuanYi Micro Hei, Noto Sans CJK SC or WenQuanYi Zen Hei,
// in that order, else any such face). Must run before pango builds a font
// map to take effect there; TextRenderer calls it before it builds its own.
// Any thread; the work happens once per process and later calls return the
// first answer. False when no installed face can show Chinese (text then
// falls back to whatever fontconfig offers, with boxes for missing glyphs).
bool SetUpFonts();

// FontSetup.cpp also replaces FreeType's FT_New_Face for the process: font
// files are read through a stream rather than mapped a second time.

}  // namespace toolkit
