// GENERATED FILE: do not edit. Made by tools/beat_net_params/generate_beat_net_params.py
// Trained beat-network parameters: derived from the "madmom_models" downbeat networks by the
// Department of Computational Perception, JKU Linz. Licence: Creative Commons
// Attribution-NonCommercial-ShareAlike 4.0 (https://creativecommons.org/licenses/by-nc-sa/4.0/).
#include "params/BeatNetWeights.h"

// Value count and FNV-1a hash of the float bits, in fill order, per member.
const BeatNetMemberInfo kBeatNetMemberInfo[8] = {
    {99003, 2090706967161730976ull},
    {99003, 12736866882743140520ull},
    {99003, 9082802517189773994ull},
    {99003, 12768188432062055672ull},
    {99003, 17828647911497025117ull},
    {99003, 4971461601863190735ull},
    {99003, 3265232454835412176ull},
    {99003, 4770451039661580750ull},
};
