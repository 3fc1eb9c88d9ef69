/*
 * Wraps two caller closures as user info; the experiments are fetched afresh on each call and
 * listed in name order, so {b: 2, a: 1} gives "a/1", "b/2".
 */
#include "Tinglet/UserInfo.hpp"

namespace tinglet {

UserInfo UserInfo::make(std::function<bool()> isWrenlet,
                        std::function<std::map<std::string, std::int64_t>()> experiments) {
    UserInfo info;
    info.isWrenlet = std::move(isWrenlet);
    info.experiments = [experiments = std::move(experiments)] {
        std::vector<std::string> list;
        for (const auto& [name, segment] : experiments()) list.push_back(name + "/" + std::to_string(segment));
        return list;
    };
    return info;
}

}  // namespace tinglet
