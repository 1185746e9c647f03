// GPX routes through pugixml. Elements are matched by local name, so a prefixed GPX namespace reads
// like the default one; only the gpx/trk/trkseg/trkpt, gpx/rte/rtept and gpx/wpt paths are walked,
// so points inside <extensions> (or any other element) are never taken for the route.
#include "route/civil_time.h"
#include "route/route_formats.h"
#include "route/text_fields.h"

#include <pugixml.hpp>

#include <string>

namespace route {

namespace {

std::string_view LocalName(const char *qualified)
{
    const std::string_view name(qualified);
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::vector<pugi::xml_node> ChildrenNamed(pugi::xml_node parent, std::string_view localName)
{
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element && LocalName(child.name()) == localName)
            children.push_back(child);
    return children;
}

pugi::xml_attribute AttributeNamed(pugi::xml_node node, std::string_view localName)
{
    for (pugi::xml_attribute attribute : node.attributes()) {
        const std::string_view qualified(attribute.name());
        if (LocalName(attribute.name()) == localName && !qualified.starts_with("xmlns"))
            return attribute;
    }
    return {};
}

// The 1-based line of a node, from its offset in the text pugixml parsed.
std::size_t LineOf(pugi::xml_node node, std::string_view content)
{
    const std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0 || static_cast<std::size_t>(offset) > content.size())
        return 0;
    std::size_t line = 1;
    for (std::size_t i = 0; i < static_cast<std::size_t>(offset); ++i)
        line += content[i] == '\n';
    return line;
}

// The route's points in precedence order: track points, else route points, else waypoints.
std::vector<pugi::xml_node> PointNodes(pugi::xml_node gpx)
{
    std::vector<pugi::xml_node> points;
    for (pugi::xml_node track : ChildrenNamed(gpx, "trk"))
        for (pugi::xml_node segment : ChildrenNamed(track, "trkseg"))
            for (pugi::xml_node point : ChildrenNamed(segment, "trkpt"))
                points.push_back(point);
    if (points.empty())
        for (pugi::xml_node route : ChildrenNamed(gpx, "rte"))
            for (pugi::xml_node point : ChildrenNamed(route, "rtept"))
                points.push_back(point);
    if (points.empty())
        points = ChildrenNamed(gpx, "wpt");
    return points;
}

// Reads one point element, or gives the reason it is not one.
std::string ReadPointNode(pugi::xml_node node, Point &point)
{
    const std::string element(LocalName(node.name()));
    const pugi::xml_attribute lat = AttributeNamed(node, "lat");
    const pugi::xml_attribute lon = AttributeNamed(node, "lon");
    if (!lat || !lon)
        return '<' + element + "> without a " + (lat ? "lon" : "lat") + " attribute";
    const std::optional<double> latitude = ReadNumber(lat.value());
    const std::optional<double> longitude = ReadNumber(lon.value());
    if (!latitude || *latitude < -90 || *latitude > 90)
        return '<' + element + "> lat " + Quoted(lat.value()) + " is not a latitude in -90..90";
    if (!longitude || *longitude < -180 || *longitude > 180)
        return '<' + element + "> lon " + Quoted(lon.value()) + " is not a longitude in -180..180";
    point.latitude = *latitude;
    point.longitude = *longitude;

    const std::vector<pugi::xml_node> times = ChildrenNamed(node, "time");
    if (!times.empty()) {
        const std::string_view text = Trim(times.front().child_value());
        point.time = ReadIsoTime(text);
        if (!point.time)
            return '<' + element + "> time " + Quoted(text) + " is not an ISO 8601 date and time";
    }
    return {};
}

} // namespace

bool ReadsGpx()
{
    return true;
}

RouteResult ReadGpxRoute(std::string_view content, std::string_view name)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(content.data(), content.size());
    if (!parsed)
        return RouteResult {{},
            std::string(name) + ": not well-formed XML at offset " + std::to_string(parsed.offset)
                + ": " + parsed.description()};
    const pugi::xml_node gpx = document.document_element();
    if (LocalName(gpx.name()) != "gpx")
        return RouteResult {{},
            std::string(name) + ": an XML file whose root element is " + Quoted(gpx.name())
                + ", not gpx"};

    RouteResult result;
    for (pugi::xml_node node : PointNodes(gpx)) {
        Point point;
        const std::string reason = ReadPointNode(node, point);
        if (!reason.empty())
            return RouteResult {{},
                std::string(name) + ':' + std::to_string(LineOf(node, content)) + ": " + reason};
        result.route.points.push_back(point);
    }
    if (result.route.points.empty())
        result.error = std::string(name) + ": no trkpt, rtept or wpt in the GPX file";
    return result;
}

} // namespace route
