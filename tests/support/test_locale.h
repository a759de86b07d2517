#pragma once

// Takes the process locale from the environment (LC_ALL), so that the German-locale run of
// each suite really formats and parses with a decimal comma wherever code wrongly asks the C
// or C++ library to. Returns false, after saying why on stderr, when LC_ALL names a locale
// the machine lacks: falling back to "C" would let the German-locale run pass without
// testing anything.
bool SetLocaleFromEnvironment();
