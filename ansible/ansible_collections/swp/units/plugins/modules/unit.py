# -*- coding: utf-8 -*-
# Copyright: 2026 swp-wizard developers
# Licensed as swp-wizard itself (LICENSE)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: unit
short_description: Bring one wireless unit to a wanted state
version_added: 0.1.0
description:
  - Brings one unit on the managed host's LAN, named by its MAC or its unique
    name, to a wanted operating mode, IP settings and wireless profile,
    through C(swp-ctl apply) on the managed host.
  - Only the settings given are compared and sent, and only those that differ
    from what the unit reports; the unit reads them back afterwards.
    C(changed) is false when the unit already holds them, so a second run
    changes nothing.
  - In check mode nothing is sent to the unit (it is only logged in to and
    read); C(changed) says whether something would be sent.
  - In diff mode the unit's readable settings are shown before and after;
    keys, pass phrases and passwords never are.
author:
  - swp-wizard developers
extends_documentation_fragment:
  - swp.units.common
  - swp.units.common.wanted
options:
  unit:
    description:
      - The unit's MAC (C(02:50:43:00:00:01)) or its name; a name that two
        units share fails the task with both MACs.
    type: str
    required: true
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
'''

EXAMPLES = r'''
- name: Office access point with a static address and a WPA2 network
  swp.units.unit:
    unit: 02:50:43:00:00:01
    password: "{{ unit_password }}"
    mode: ap
    ip:
      dhcp: false
      address: 192.168.1.20
      netmask: 255.255.255.0
      gateway: 192.168.1.1
    wireless:
      ssid: office
      security: wpa-psk
      passphrase: "{{ office_passphrase }}"
      wpa_mode: wpa2
      cipher: aes

- name: Every unit of the site, from the inventory
  swp.units.unit:
    unit: "{{ item.mac }}"
    password: "{{ unit_password }}"
    ip: "{{ item.ip }}"
    wireless:
      ssid: "{{ site_ssid }}"
      security: wpa-psk
      passphrase: "{{ site_passphrase }}"
  loop: "{{ site_units }}"
  loop_control:
    label: "{{ item.mac }}"
'''

RETURN = r'''
unit:
  description: The unit as discovery found it.
  returned: when the unit was found
  type: dict
  contains:
    mac:
      description: Its MAC.
      type: str
      sample: 02:50:43:00:00:01
    name:
      description: Its name.
      type: str
      sample: office-ap
sent:
  description:
    - The parts sent (in check mode, those that would be sent), in the order
      they are sent.
  returned: always
  type: list
  elements: str
  sample: [ip, wireless]
result:
  description: C(changed), C(unchanged), C(would-change) (check mode) or C(failed).
  returned: always
  type: str
  sample: changed
rc:
  description:
    - swp-ctl's exit status for this unit (the status C(swp-ctl set) would
      end with), 0 on success.
  returned: always
  type: int
  sample: 4
status_text:
  description: What the exit status means.
  returned: on failure
  type: str
  sample: login refused
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.swp.units.plugins.module_utils.swpctl import (
    COMMON_ARGS, EXIT_TEXT, UPDATE_SECRET, WANTED_ARGS, SwpCtl, check_wanted, plan_entry, public_state,
    wanted_state)


def main():
    argument_spec = dict(unit=dict(type='str', required=True), update_secret=UPDATE_SECRET)
    argument_spec.update(COMMON_ARGS)
    argument_spec.update(WANTED_ARGS)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True,
                           required_one_of=[('mode', 'ip', 'wireless')])
    p = module.params
    bad = check_wanted(p)
    if bad:
        module.fail_json(msg=bad, rc=2)
    ctl = SwpCtl(module)

    before = None
    if module._diff:
        rc, doc, err, cmd = ctl.show(p['unit'])
        if rc != 0 or doc is None:
            ctl.fail(rc, err, cmd, result='failed', sent=[])
        before = public_state(doc)

    entry = plan_entry(p['unit'], p)
    entry['passwordFile'] = ctl.password_file()
    send_secrets = p['update_secret'] == 'always' and bool(p.get('wireless')) \
        and p['wireless']['security'] != 'none'
    rc, doc, err, cmd = ctl.apply([entry], module.check_mode, send_secrets=send_secrets)
    if doc is None or not doc.get('units'):
        ctl.fail(rc, err, cmd, result='failed', sent=[])
    row = doc['units'][0]
    res = dict(result=row.get('result'), sent=row.get('sent') or [], cmd=cmd)
    if row.get('mac'):
        res['unit'] = dict(mac=row['mac'], name=row.get('name'))
    if row.get('result') == 'failed':
        status = row.get('exit', rc)
        module.fail_json(msg=row.get('reason') or 'failed', rc=status, status_text=EXIT_TEXT.get(status, 'unknown'),
                         stderr=err, **res)
    res['changed'] = row.get('result') in ('changed', 'would-change')
    res['rc'] = 0
    if before is not None:
        after = wanted_state(before, p) if res['changed'] else before
        res['diff'] = dict(before=before, after=after,
                           before_header='%s (%s)' % (p['unit'], 'read from the unit'),
                           after_header='%s (%s)' % (p['unit'], 'wanted' if module.check_mode else 'read back'))
    module.exit_json(**res)


if __name__ == '__main__':
    main()
