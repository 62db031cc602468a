// The scripts an HTML report carries inline: three.js and its orbit
// controls, copied into the build from Debian's libjs-three, and the
// report's own view (app/report_view.js).

#ifndef TARVENHOLM_APP_PAGE_SCRIPTS_H_
#define TARVENHOLM_APP_PAGE_SCRIPTS_H_

#include <string_view>

namespace tarvenholm {

std::string_view ThreeJs();
std::string_view OrbitControlsJs();
std::string_view ReportViewJs();
// three.js's copyright and licence, which go with every copy of it.
std::string_view ThreeJsLicence();
// "r111"
std::string_view ThreeJsRelease();

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_PAGE_SCRIPTS_H_
