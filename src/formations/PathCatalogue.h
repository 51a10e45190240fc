#pragma once
#include <memory>
#include <string>
#include <vector>

class PathType;

// Reads a path catalogue (resolved through the asset search paths) into `types`, replacing
// what was there. Returns the number of entries in the file; 0 and an empty catalogue when
// the file is missing or is not a JSON array. Level::load_paths reads "data/path.json" with it.
int load_path_catalogue(const std::string& name, std::vector<std::shared_ptr<PathType>>& types);
