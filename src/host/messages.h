// The texts of the boxes the presentation shows.
#pragma once

constexpr const char* kMessageCaption = "Quillfen";
constexpr const char* kMessageVideoTrouble = "Video Init Trouble";
constexpr const char* kMessagePluginsTrouble = "Can't init demo plugins";
constexpr const char* kMessageFxTrouble = "Fx Init Trouble";
constexpr const char* kMessageSoundTrouble = "Error during initialization of sound output";
