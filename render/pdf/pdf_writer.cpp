#include "render/render.h"

namespace emfrender {

bool write_pdf(const Scene&, std::string& out, std::string& error) {
    out.clear();
    error = "PDF output is not available in this build";
    return false;
}

}  // namespace emfrender
