#pragma once
// The gallery's working dialogs: the real dialog classes, built as the window builds them and
// put into the states a user meets while working with them.
#include <vector>

#include "GalleryForms.h"

std::vector<GalleryForm> GalleryDialogs();
