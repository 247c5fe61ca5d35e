// Loading a song: its format recognised from its content, the format's
// loader filling the one song model, and the rules it plays by chosen.
#include "music/loader.h"

#include <new>

#include "music/module_stream.h"
#include "music/module_text.h"
#include "music/play_snapshot.h"
#include "music/play_state.h"
#include "music/rules/rule_sets.h"
#include "music/song_loaders.h"
#include "platform/heap.h"

Sample empty_sample{};

namespace {
// The reason for a refusal belongs to the loading thread.
thread_local const char* load_error = "";

struct SongLoader {
    bool (*recognise)(ModuleStream* stream);
    bool (*parse)(Module* module, ModuleStream* stream);
};

// Tried in turn: the first whose signature the content carries loads it.
constexpr SongLoader kSongLoaders[] = {
    {xm_recognise, xm_parse},
    {s3m_recognise, s3m_parse},
    // Last: a 15-sample module has no signature to tell it by.
    {mod_recognise, mod_parse},
};

// The rules of the song's format in the profile asked for.
bool choose_rules(Module* m) {
    m->rules = rule_set_for(m->format, m->profile);
    return m->rules || loader_fail("the exact profile plays XM songs only (use the tracker profile)");
}

bool parse_song(Module* m, ModuleStream* stream) {
    for (const SongLoader& loader : kSongLoaders) {
        if (loader.recognise(stream)) return loader.parse(m, stream);
    }
    return loader_fail("not an XM module (bad signature)");
}

// A song refused part way, for want of memory too, is released whole:
// music_release frees what the loader had made of it so far.
Module* load_from(ModuleStream* stream, SampleLoadCallback on_sample_load, PlayProfile profile) {
    auto* module = static_cast<Module*>(mem_alloc(sizeof(Module)));
    bool parsed = module || loader_fail("out of memory");
    try {
        if (parsed) {
            module->profile = profile;
            module->play = new PlayState;
            module->text = new ModuleText;
            module->on_sample_load = on_sample_load;
            parsed = parse_song(module, stream) && choose_rules(module);
            if (parsed) module->play->loaded_finetunes = music_sample_finetunes(module);
        }
    } catch (const std::bad_alloc&) {
        parsed = loader_fail("out of memory");
    }
    stream_close(stream);
    if (parsed) return module;
    music_release(module);
    return nullptr;
}
}  // namespace

bool loader_fail(const char* reason) {
    load_error = reason;
    return false;
}

const char* music_load_error() { return load_error; }

Module* music_load(void* name, SampleLoadCallback on_sample_load, PlayProfile profile) {
    load_error = "";
    ModuleStream* stream = stream_open(name);
    if (!stream) {
        load_error = music_file_callbacks_installed() ? "cannot open the file" : "no file operations installed";
        return nullptr;
    }
    return load_from(stream, on_sample_load, profile);
}

Module* music_load_image(const uint8_t* data, int32_t size, PlayProfile profile) {
    load_error = "";
    if (!data || size < 0) {
        load_error = "no data";
        return nullptr;
    }
    ModuleStream* stream = stream_open_image(data, size);
    if (!stream) {
        load_error = "out of memory";
        return nullptr;
    }
    return load_from(stream, nullptr, profile);
}

bool music_release(Module* module) {
    if (!module) return false;
    delete module->play;
    delete module->text;
    if (module->instruments) {
        for (int32_t i = 0; i < module->instrument_count; ++i) {
            Instrument* instrument = &module->instruments[i];
            if (!instrument->samples) continue;
            for (int32_t j = 0; j < instrument->sample_count; ++j) {
                Sample* sample = instrument->samples[j];
                if (!sample || sample == &empty_sample) continue;
                mem_free(sample->data);
                mem_free(sample);
            }
            mem_free(instrument->samples);
        }
        mem_free(module->instruments);
    }
    if (module->patterns) {
        for (int32_t p = 0; p < module->pattern_count; ++p) mem_free(module->patterns[p].cells);
        mem_free(module->patterns);
    }
    mem_free(module);
    return true;
}
