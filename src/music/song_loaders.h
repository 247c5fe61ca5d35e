// What the format loaders share: each recognises its format from the
// content and fills the one song model (module.h); loader.cpp picks the
// loader and chooses the rules.
#pragma once
#include "music/module.h"
#include "music/module_stream.h"

// Records why this thread's load is refused; returns false, for the loaders' returns.
bool loader_fail(const char* reason);

// xm_loader.cpp: "Extended Module: " at the start, and the song it holds.
bool xm_recognise(ModuleStream* stream);
bool xm_parse(Module* module, ModuleStream* stream);

// s3m_loader.cpp: "SCRM" at offset 44, and the Scream Tracker 3 song it holds.
bool s3m_recognise(ModuleStream* stream);
bool s3m_parse(Module* module, ModuleStream* stream);
// mod_loader.cpp: ProTracker's modules and their many-channel and
// 15-sample kinds, recognised by signature or by a plausible header.
bool mod_recognise(ModuleStream* stream);
bool mod_parse(Module* module, ModuleStream* stream);
