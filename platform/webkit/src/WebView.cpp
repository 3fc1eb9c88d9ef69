/*
 * Turns a request into the text, title and links of a page. A load or a followed link is recorded
 * and put to the navigation delegate; the decision handler starts the fetch, the reply hops to the
 * main queue, and the page is then shown or the failure reported. A generation counter shared by
 * the fetches lets just the newest reply through. The text comes from the attributed string
 * reader, while title and links come from a walk over libxml2's tree, so they can be missing when
 * the text is there.
 */
#include "platform/webkit/WebView.hpp"

#include <libxml/HTMLparser.h>
#include <libxml/uri.h>

#include <cstring>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/core/LateLibrary.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/uikit/AttributedString.hpp"

#ifndef QUORVO_LIBXML2_SONAME
#error "QUORVO_LIBXML2_SONAME must name libxml2's soname"
#endif

namespace platform::web {
namespace {

// libxml2's HTML reader (for the page's title and links), opened on the
// first page shown rather than at every start. Without it a page shows its
// text but no title and no links.
struct LibXml2 {
    // The types are taken from libxml2's own declarations, so a call through a pointer is checked
    // against the header although the function is looked up at run time.
    decltype(&::htmlReadMemory) htmlReadMemory = nullptr;
    decltype(&::xmlFreeDoc) xmlFreeDoc = nullptr;
    decltype(&::xmlDocGetRootElement) xmlDocGetRootElement = nullptr;
    decltype(&::xmlNodeGetContent) xmlNodeGetContent = nullptr;
    decltype(&::xmlGetProp) xmlGetProp = nullptr;
    decltype(&::xmlBuildURI) xmlBuildURI = nullptr;
    xmlFreeFunc* xmlFree = nullptr;  // a variable holding the library's free function
};

// Pairs each symbol name with the field it fills. A new function needs both a field above and a
// row here, since a field without a row stays null.
LateFunctions<LibXml2> libxml2(QUORVO_LIBXML2_SONAME, [](LibXml2& x) {
    return std::vector<LateSymbol>{{"htmlReadMemory", slot(x.htmlReadMemory)},
                                   {"xmlFreeDoc", slot(x.xmlFreeDoc)},
                                   {"xmlDocGetRootElement", slot(x.xmlDocGetRootElement)},
                                   {"xmlNodeGetContent", slot(x.xmlNodeGetContent)},
                                   {"xmlGetProp", slot(x.xmlGetProp)},
                                   {"xmlBuildURI", slot(x.xmlBuildURI)},
                                   {"xmlFree", slot(x.xmlFree)}};
});

// The platform's NSURLErrorDomain codes the view reports for a page it
// cannot show.
Error pageError(long code, std::string description) {
    return Error("NSURLErrorDomain", code, {{std::string(NSLocalizedDescriptionKey), JSONNode(std::move(description))}});
}

// Returns a node's text with each run of spaces, tabs and line ends made one space and none at
// either end: "  Browse \n answers " becomes "Browse answers". A node without content gives an
// empty string.
std::string nodeText(const LibXml2& xml, xmlNode* node) {
    xmlChar* content = xml.xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    // The copy belongs to the caller and must go back through libxml2's own free function. The
    // field points at the variable that holds that function, hence the dereference before the
    // call.
    if (content) (*xml.xmlFree)(content);
    std::string collapsed;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (space) {
            // A space is added only after a character that is not one, which drops leading blanks
            // and shortens runs; at most one is left at the end for the trimming below.
            if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
        } else {
            collapsed += c;
        }
    }
    while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
    return collapsed;
}

// Title and links in document order, walked without recursion so that a
// deeply nested page cannot exhaust the stack.
void scan(const LibXml2& xml, xmlDoc* doc, const std::string& base, std::string& title,
          std::vector<WebView::Link>& links) {
    // An empty document has no root, and the loop is then skipped with title and links left as
    // they were.
    xmlNode* root = xml.xmlDocGetRootElement(doc);
    for (xmlNode* n = root; n;) {
        if (n->type == XML_ELEMENT_NODE) {
            const char* name = reinterpret_cast<const char*>(n->name);
            // The first title with any text wins; an empty one leaves the string empty, so a later
            // one can still fill it. Comparing with lower-case names is enough because the HTML
            // parser lowers element names.
            if (std::strcmp(name, "title") == 0 && title.empty()) {
                title = nodeText(xml, n);
            } else if (std::strcmp(name, "a") == 0) {
                if (xmlChar* href = xml.xmlGetProp(n, reinterpret_cast<const xmlChar*>("href"))) {
                    xmlChar* resolved = xml.xmlBuildURI(href, reinterpret_cast<const xmlChar*>(base.c_str()));
                    links.push_back({resolved ? reinterpret_cast<const char*>(resolved) : reinterpret_cast<const char*>(href),
                                     nodeText(xml, n)});
                    if (resolved) (*xml.xmlFree)(resolved);
                    (*xml.xmlFree)(href);
                }
            }
        }
        // Only elements are entered. The children of an entity reference belong to its
        // declaration, and climbing from there would not lead back to the root.
        if (n->children && n->type == XML_ELEMENT_NODE) {
            n = n->children;
            continue;
        }
        while (n && n != root && !n->next) n = n->parent;
        // After climbing past finished parents, go on with the next sibling. Being back at the
        // root ends the walk, so nodes that follow the root are not visited.
        n = (n && n != root) ? n->next : nullptr;
    }
}

}  // namespace

WebView::WebView(ui::Rect frame, WebViewConfiguration)
    : ui::View(frame),
      scrollView_(std::make_shared<ui::ScrollView>(ui::Rect{0, 0, frame.size.width, frame.size.height})) {
    addSubview(scrollView_);
}

void WebView::layoutSubviews() {
    ui::View::layoutSubviews();
    const auto size = bounds().size;
    scrollView_->setFrame({0, 0, size.width, size.height});
}

void WebView::load(URLRequest request) { navigate(std::move(request), NavigationType::other); }

void WebView::followLink(const Link& link) {
    // An address that does not parse still goes to the delegate and is recorded, but fetch then
    // sends nothing.
    navigate(URLRequest(URL::make(link.href)), NavigationType::linkActivated);
}

// Records the action before asking, so it is listed even if the delegate never answers; until then
// its decision reads allow. The handler may be called at once or later, and the fetch starts from
// inside it.
void WebView::navigate(URLRequest request, NavigationType type) {
    // The handler keeps an index and not a reference, because later navigations may move the
    // vector's storage. Entries are only ever appended, so the index stays right.
    const auto index = navigations_.size();
    navigations_.push_back({request.url(), type, NavigationActionPolicy::allow});
    auto decided = std::make_shared<bool>(false);
    std::weak_ptr<WebView> weak = weakAs<WebView>();
    auto handler = [weak, index, decided, request](NavigationActionPolicy policy) {
        // Checked before the view is looked up, so a second call is fatal even when the view is
        // already gone.
        if (*decided) fatalError("Completion handler passed to -[WKWebView decidePolicyForNavigationAction:] was called more than once");
        *decided = true;
        auto self = weak.lock();
        if (!self) return;
        self->navigations_[index].decision = policy;
        if (policy == NavigationActionPolicy::allow) self->fetch(request);
    };
    if (auto delegate = navigationDelegate.lock()) {
        delegate->decidePolicyForNavigationAction(*this, NavigationAction{request, type}, handler);
    } else {
        handler(NavigationActionPolicy::allow);
    }
}

void WebView::fetch(URLRequest request) {
    if (!request.url()) return;  // nothing to load, as the platform does
    requests_.push_back(request);
    loading_ = true;
    // Each fetch takes a new number and a reply counts only while its number is the latest. If
    // page 1 is slow and page 2 is asked for, the counter stands at 2 and the reply numbered 1 is
    // dropped without clearing the loading state. A cancelled navigation takes no number, so it
    // leaves a running load alone.
    const auto generation = ++generation_;
    std::weak_ptr<WebView> weak = weakAs<WebView>();
    const URL target = *request.url();
    auto task = net::URLSession::shared()->dataTask(
        std::move(request), [weak, generation, target](std::optional<Data> data,
                                                       std::optional<net::HTTPURLResponse> response,
                                                       std::optional<Error> error) {
            DispatchQueue::main().async([weak, generation, target, data = std::move(data),
                                         response = std::move(response), error = std::move(error)] {
                auto self = weak.lock();
                if (!self || self->generation_ != generation) return;  // a newer navigation won
                self->loading_ = false;
                if (error) return self->fail(*error);
                if (!response) return self->fail(pageError(-1011, "The server gave no response."));
                // A reply without data counts as an empty page and not as a failure. The
                // response's status is not looked at either, so the body of a 404 is shown like
                // any other.
                const auto& bytes = data ? data->bytes() : std::vector<std::uint8_t>{};
                if (bytes.size() > maximumPageBytes) return self->fail(pageError(-1103, "The page is too large."));
                self->show(response->url(), std::string(bytes.begin(), bytes.end()));
            });
        });
    // A data task is created suspended; nothing is sent before this call.
    task->resume();
}

void WebView::show(const URL& url, const std::string& html) {
    url_ = url;
    // Cleared first because scan fills the title only when it is empty and appends to the links;
    // otherwise the last page's would remain.
    title_.clear();
    links_.clear();
    auto text = ui::AttributedString::fromHTML(html);
    text_ = text ? text->string() : html;
    // An empty page has nothing to parse, and a library that could not be opened gives null here;
    // in both cases title and links stay empty.
    if (auto library = html.empty() ? nullptr : libxml2.get().value_or(nullptr)) {
        const LibXml2& xml = *library;
        // The size fits an int because fetch has refused anything above maximumPageBytes. The
        // options let broken markup still give a tree and keep the parser off the network.
        htmlDocPtr doc = xml.htmlReadMemory(html.data(), int(html.size()), url.absoluteString().c_str(), "UTF-8",
                                            HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                                HTML_PARSE_RECOVER);
        if (doc) {
            scan(xml, doc, url.absoluteString(), title_, links_);
            xml.xmlFreeDoc(doc);
        }
    }
    // Told last, so the delegate can already read the new address, text, title and links.
    if (auto delegate = navigationDelegate.lock()) delegate->didFinishNavigation(*this);
}

// Leaves address, text, title and links untouched, so the page shown before a failed navigation
// stays. The caller has already ended the loading state.
void WebView::fail(const Error& error) {
    if (auto delegate = navigationDelegate.lock()) delegate->didFailNavigation(*this, error);
}

}  // namespace platform::web
