# -*- coding: utf-8 -*-
# Copyright: 2026 swp-wizard developers
# Licensed as swp-wizard itself (LICENSE)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: plan
short_description: Bring every unit of a site to a plan
version_added: 0.1.0
description:
  - Runs one C(swp-ctl apply) on the managed host for a whole plan of that
    site's units, several units at a time (C(jobs)), and reports one result
    per unit.
  - The whole plan is checked before anything is sent. For each unit only the
    settings given are compared, and only those that differ are sent and read
    back. A unit that fails does not stop the others; the task fails when any
    unit failed, with every unit's result.
  - In check mode nothing is sent (C(swp-ctl apply --dry-run)); C(changed)
    says whether some unit would change.
  - In diff mode the readable settings that would be sent to each unit are
    shown; keys, pass phrases and passwords never are.
author:
  - swp-wizard developers
extends_documentation_fragment:
  - swp.units.common
options:
  units:
    description:
      - The units and the state each should reach.
    type: list
    elements: dict
    required: true
    suboptions:
      unit:
        description: The unit's MAC or unique name.
        type: str
        required: true
      password:
        description:
          - This unit's password, when it is not the common one
            (C(password)); a secret as that one.
        type: str
      mode:
        description: Operating mode.
        type: str
        choices: [ap, bridge]
      ip:
        description: IP settings, as in M(swp.units.unit).
        type: dict
        suboptions:
          dhcp:
            description: DHCP (true) or a static address (false).
            type: bool
            required: true
          address:
            description: Static address.
            type: str
          netmask:
            description: Its netmask.
            type: str
          gateway:
            description: Its default gateway, optional.
            type: str
      wireless:
        description: Wireless profile, as in M(swp.units.unit).
        type: dict
        suboptions:
          ssid:
            description: Network name.
            type: str
            required: true
          security:
            description: The network's security.
            type: str
            required: true
            choices: [none, wep, wpa-psk]
          passphrase:
            description: WPA pass phrase; a secret.
            type: str
          wep_key:
            description: WEP key; a secret.
            type: str
          wep_auth:
            description: WEP authentication.
            type: str
            choices: [open, shared, auto]
          wep_length:
            description: WEP key length in bits.
            type: str
            choices: ['64', '128']
          wpa_mode:
            description: WPA mode.
            type: str
            choices: [wpa, wpa2, both]
          cipher:
            description: WPA cipher.
            type: str
            choices: [tkip, aes, both]
          wireless_mode:
            description: Wireless mode code from 0 to 9.
            type: int
  jobs:
    description:
      - Units configured at the same time (C(swp-ctl apply --jobs)); by
        default swp-ctl's own choice.
    type: int
  update_secret:
    description:
      - As in M(swp.units.unit) - C(on_change) sends a key only when a readable
        wireless setting differs; C(always) sends every secured unit's key
        every time, so those units report a change on every run.
    type: str
    choices: [on_change, always]
    default: on_change
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
'''

EXAMPLES = r'''
- name: Every unit of the site at once
  swp.units.plan:
    password: "{{ unit_password }}"
    jobs: 8
    units:
      - unit: 02:50:43:00:00:01
        mode: ap
        ip: {dhcp: false, address: 192.168.1.20, netmask: 255.255.255.0, gateway: 192.168.1.1}
        wireless: {ssid: office, security: wpa-psk, passphrase: "{{ office_passphrase }}"}
      - unit: yard-bridge
        password: "{{ yard_password }}"
        ip: {dhcp: true}
'''

RETURN = r'''
units:
  description: One result per unit of the plan, in the plan's order.
  returned: always
  type: list
  elements: dict
  contains:
    unit:
      description: The unit as the plan names it.
      type: str
    mac:
      description: Its MAC, when it was found.
      type: str
    name:
      description: Its name, when it was found.
      type: str
    result:
      description: C(changed), C(unchanged), C(would-change) (check mode) or C(failed).
      type: str
    sent:
      description: The parts sent or, in check mode, that would be sent.
      type: list
      elements: str
    reason:
      description: Why the unit failed.
      type: str
      returned: when it failed
    exit:
      description: The exit status swp-ctl would have given for this unit alone.
      type: int
      returned: when it failed
  sample:
    - {unit: "02:50:43:00:00:01", mac: "02:50:43:00:00:01", name: office-ap, result: changed, sent: [ip]}
changed_units:
  description: How many units changed (or would change).
  returned: always
  type: int
failed_units:
  description: How many units failed.
  returned: always
  type: int
rc:
  description: swp-ctl's exit status (7 when some units failed).
  returned: always
  type: int
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.swp.units.plugins.module_utils.swpctl import (
    COMMON_ARGS, EXIT_TEXT, IP_OPTIONS, UPDATE_SECRET, WIRELESS_OPTIONS, SwpCtl, check_wanted, plan_entry)


def describe(wanted, sent):
    """The parts of a plan entry that are sent, without their secrets."""
    out = []
    if wanted.get('mode') and 'mode' in sent:
        out.append('mode %s' % wanted['mode'])
    ip = wanted.get('ip')
    if ip and 'ip' in sent:
        out.append('ip dhcp' if ip['dhcp'] else 'ip %s netmask %s gateway %s' % (
            ip.get('address'), ip.get('netmask'), ip.get('gateway') or '-'))
    wl = wanted.get('wireless')
    if wl and 'wireless' in sent:
        text = 'wireless ssid "%s" security %s' % (wl['ssid'], wl['security'])
        for k in ('wep_auth', 'wep_length', 'wpa_mode', 'cipher', 'wireless_mode'):
            if wl.get(k) is not None:
                text += ' %s %s' % (k, wl[k])
        if wl['security'] != 'none':
            text += ' (key not shown)'
        out.append(text)
    return '; '.join(out)


def main():
    unit_options = dict(
        unit=dict(type='str', required=True),
        password=dict(type='str', no_log=True),
        mode=dict(type='str', choices=['ap', 'bridge']),
        ip=dict(type='dict', options=IP_OPTIONS),
        wireless=dict(type='dict', options=WIRELESS_OPTIONS),
    )
    argument_spec = dict(
        units=dict(type='list', elements='dict', required=True, options=unit_options),
        jobs=dict(type='int'),
        update_secret=UPDATE_SECRET,
    )
    argument_spec.update(COMMON_ARGS)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    p = module.params
    if not p['units']:
        module.fail_json(msg='units: the plan names no unit', rc=2)
    ctl = SwpCtl(module)

    entries = []
    for i, u in enumerate(p['units']):
        bad = check_wanted(u, 'units[%d].' % i)
        if bad:
            module.fail_json(msg=bad, rc=2)
        entry = plan_entry(u['unit'], u)
        entry['passwordFile'] = ctl.password_file(u.get('password'))
        entries.append(entry)
    send_secrets = p['update_secret'] == 'always' and any(
        u.get('wireless') and u['wireless']['security'] != 'none' for u in p['units'])
    rc, doc, err, cmd = ctl.apply(entries, module.check_mode, jobs=p.get('jobs'), send_secrets=send_secrets)
    if doc is None:
        ctl.fail(rc, err, cmd, units=[], changed_units=0, failed_units=0)

    rows = doc.get('units') or []
    for row in rows:
        # The plan's view of the wanted state carries no key, but keep only
        # what the modules document.
        row.pop('wanted', None)
    changed = [r for r in rows if r.get('result') in ('changed', 'would-change')]
    failed = [r for r in rows if r.get('result') == 'failed']
    res = dict(units=rows, changed=bool(changed), changed_units=len(changed), failed_units=len(failed),
               rc=rc, cmd=cmd)
    if module._diff and changed:
        by_unit = dict((u['unit'], u) for u in p['units'])
        lines = ['%s (%s): %s %s: %s' % (r['unit'], r.get('name', ''), r['result'], ', '.join(r.get('sent') or []),
                                        describe(by_unit.get(r['unit'], {}), r.get('sent') or []))
                 for r in changed]
        res['diff'] = dict(prepared='\n'.join(lines) + '\n')
    if failed:
        res['status_text'] = EXIT_TEXT.get(rc, 'unknown')
        module.fail_json(msg='%d of %d units failed: %s' % (
            len(failed), len(rows), '; '.join('%s: %s' % (r['unit'], r.get('reason', '')) for r in failed)),
            stderr=err, **res)
    module.exit_json(**res)


if __name__ == '__main__':
    main()
