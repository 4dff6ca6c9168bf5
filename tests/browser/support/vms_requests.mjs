// What the suites read back from the system under test: the requests the program sent the
// simulated VMS (the generic events and the rule states, in order), the simulator's rules, the
// program's database, and the pages' Save buttons.
import { spawnSync } from 'node:child_process';
import path from 'node:path';

// Marker of a timer's or schedule's notification rule: its comment and the event's source.
export const EVENT_PREFIX = '_vyrn_generic_event_';

// Rule IDs as the program compares them: no braces, lower case.
export const canonical = (id) => id.replace(/[{}]/g, '').toLowerCase();

// The program's requests since the log was last cleared, in order, as
// { event: { caption, description, source } } for a generic event and { ruleId, enabled } for a
// rule's state, in either rule API. Other requests are left out.
export async function programActions(system, legacy) {
    const actions = [];
    for (const r of await system.control('GET', '/control/requests')) {
        if (r.internal) continue;
        if (r.method === 'POST' && /\/(api\/createEvent|rest\/v4\/events\/generic)$/.test(r.target)) {
            actions.push({ event: JSON.parse(r.body) });
        } else if (legacy && r.method === 'POST' && r.target.endsWith('/ec2/saveEventRule')) {
            const body = JSON.parse(r.body);
            actions.push({ ruleId: canonical(body.id), enabled: !body.disabled });
        } else if (!legacy && r.method === 'PATCH' && r.target.includes('/rest/v4/events/rules/')) {
            actions.push({ ruleId: canonical(r.target.split('/').pop()), enabled: JSON.parse(r.body).enabled });
        }
    }
    return actions;
}

export const clearRequests = (system) => system.control('DELETE', '/control/requests');

export const rulesWithComment = async (system, comment) =>
    (await system.control('GET', '/control/rules')).filter((rule) => rule.comment === comment);

// One statement on the program's database, its output as text.
export function programSql(system, statement) {
    const database = path.join(system.program.dir, 'var', 'nxrules.db');
    const result = spawnSync('sqlite3', ['-cmd', '.timeout 5000', database, statement], {
        encoding: 'utf8',
        timeout: 10000,
    });
    if (result.status !== 0) throw new Error(`sqlite3 failed: ${result.error ?? result.stderr}`);
    return result.stdout.trim();
}

// Clicks the form's Save button; resolves once the answer has loaded.
export async function saveForm(page, form) {
    await Promise.all([
        page.waitForEvent('load'),
        form.locator('button[type="submit"]', { hasText: /^\s*Save\s*$/ }).click(),
    ]);
}
