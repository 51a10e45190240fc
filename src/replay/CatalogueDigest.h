#pragma once
#include <array>
#include <string>

#include "replay/Replay.h"

namespace replay {

// The three data catalogues a run is played with, in the order a replay keeps their digests.
extern const std::array<const char*, 3> kCatalogues;

// SHA-256 of each catalogue as the asset search paths find it now (of no bytes when absent).
std::array<Sha256, 3> catalogue_digests();
std::string hex(const Sha256& digest);

}  // namespace replay
