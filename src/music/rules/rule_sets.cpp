#include "music/rules/rule_sets.h"

#include "music/rules/exact/exact_rules.h"
#include "music/rules/st3/st3_rules.h"
#include "music/rules/protracker/protracker_rules.h"
#include "music/rules/tracker/tracker_rules.h"

const RuleSet* rule_set_for(SongFormat format, PlayProfile profile) {
    switch (format) {
        case SongFormat::xm: return profile == PlayProfile::tracker ? &kTrackerRules : &kExactRules;
        // The exact profile is the presentation's XM rules alone.
        case SongFormat::s3m: return profile == PlayProfile::tracker ? &kSt3Rules : nullptr;
        // The exact profile is the presentation's XM rules: a MOD has none.
        case SongFormat::mod: return profile == PlayProfile::tracker ? &kProtrackerRules : nullptr;
    }
    return nullptr;
}
