// Names and texts built to break out of the markup, into scripts or into the templates, and the
// check, run in a page, that none of them got through as markup.

export const PAYLOADS = [
    '<script>alert(1)</script>',
    '"><img src=x onerror=alert(1)>',
    'javascript:alert(1)',
    "');alert(1);//",
    '{{.}}',
    '{{>x}}',
    '{{!x}}',
    `long ${'ABCDEFGHIJ'.repeat(1000)}`,
];

// The payloads as a page of log records can be searched for them: the log quotes a value that holds
// a quote or a backslash (a quote becomes \"), so those are left out, and of the long one, which a
// record keeps cut, its start.
export const LOGGED_PAYLOADS = PAYLOADS.filter((text) => !/["\\]/.test(text)).map((text) => text.slice(0, 1000));

// Runs in the page: what would have executed or reached for an address had markup got through.
export function injectedMarkup() {
    const found = [];
    for (const element of document.querySelectorAll('*')) {
        if (element.localName === 'script' && /alert\(1\)/.test(element.textContent)) found.push(element.outerHTML);
        for (const { name, value } of element.attributes) {
            if (/^on/i.test(name) && /alert\(1\)/.test(value)) found.push(`${name}=${value}`);
            if (['href', 'src', 'action', 'formaction'].includes(name) && /^\s*javascript:/i.test(value)) {
                found.push(`${name}=${value}`);
            }
        }
        if (element.localName === 'img' && element.getAttribute('src') === 'x') found.push(element.outerHTML);
    }
    return found.map((text) => text.slice(0, 200));
}
