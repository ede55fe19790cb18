/*
 * Gives the JSON form of zone, display and source records: each toJson returns a
 * default-constructed (null) JSON value and each fromJson returns no record, so any stored array
 * with at least one element fails to decode, while an empty array still decodes to an empty list.
 */
#include "class_models.h"

// Placeholder until the catalog lands.
nlohmann::ordered_json ZoneInfo::toJson() const { return {}; }
std::optional<ZoneInfo> ZoneInfo::fromJson(const nlohmann::ordered_json &) { return std::nullopt; }
nlohmann::ordered_json DisplayInfo::toJson() const { return {}; }
std::optional<DisplayInfo> DisplayInfo::fromJson(const nlohmann::ordered_json &) { return std::nullopt; }
nlohmann::ordered_json SourceInfo::toJson() const { return {}; }
std::optional<SourceInfo> SourceInfo::fromJson(const nlohmann::ordered_json &) { return std::nullopt; }
