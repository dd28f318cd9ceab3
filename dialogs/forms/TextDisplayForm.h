#pragma once
// The scrolling text window's form class, made by uic from TextDisplay.ui beside this header.
#include "ui_TextDisplay.h"
