#ifndef ZIRADIZI_WEBSERVER_PAGES_PROGRESS_FEED_H
#define ZIRADIZI_WEBSERVER_PAGES_PROGRESS_FEED_H

// "/percentage.html": the progress feed that the installation progress page
// asks once a second. Each request is one get_progress_delta exchange whose
// answer becomes one line of strict JSON:
//   [[{ "prodId": "tarvo", "status": "in_progress" , "percentage": "42"}],
//    [{ "output": "a<br>\n"}]]
// (without the line break): the products with their state and percentage,
// then the console output added since the last read. Any failure gives
// "[]", on which the page stops asking.

#include <string>

class TiXmlElement;

// One product object, after ", " unless it is the `first` of its array;
// true when written. Nothing (false) for a product without `id` or whose
// last `progress` child has no `status`. Id, status and percentage are
// escaped for JSON. The separator goes between objects written, so a
// product left out never leaves a dangling comma that JSON.parse refuses.
bool writeProductProgress(const TiXmlElement* product, bool first, std::string& out);
// "[" + the objects of every `product` child + "]".
void writeProductsProgress(const TiXmlElement* products, std::string& out);
// "{ \"output\": " + the element's first text node as a strict JSON literal
// + "}"; nothing without a text node.
void writeConsoleDelta(const TiXmlElement* console, std::string& out);
// The whole feed text for the top-level answer elements from `first` on
// (null gives "[]"): "[", per `products` element "[" + its objects + "]",
// per `console` element ", [" + its object + "]", then "]". A console
// before any products array gets an empty one first, so that the text
// stays JSON of the shape the page reads.
std::string progressFeedText(const TiXmlElement* first);

#endif
