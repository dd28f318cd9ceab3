#pragma once
// The gallery's Help-menu dialogs: the about and feedback dialogs and the updater window,
// built from their real classes in the states a user meets.
#include <vector>

#include "GalleryForms.h"

std::vector<GalleryForm> GalleryHelpDialogs();
